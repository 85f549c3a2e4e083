// A COM number that the registry maps to a network line (a string value
// COMn=tcp://HOST:PORT under the program's key Ports) reads the meter over
// that connection: the window with its real COM port and registry, and the
// test playing the meter on a loopback socket.
#include <winsock2.h>

#include "tests/win32/main_window_fixture.h"

#include "app/win32/registry_store.h"
#include "messages/messages.h"
#include "link/number_texts.h"
#include "tests/support/replies.h"
#include "tests/win32/com_port_program.h"
#include "tests/win32/loopback_listener.h"

namespace {

using namespace std::chrono_literals;
using namespace control;

constexpr int kMappedCom = 5;

struct Framing {
    const char* scheme;
    bool mbap;  // Modbus TCP: an MBAP header, no checksum
};

void PrintTo(const Framing& framing, std::ostream* out) { *out << framing.scheme << "://"; }

// The meter on the far end of a loopback connection: answers every read
// request with `registers`, in the framing of the scheme.
class LoopbackMeter {
public:
    explicit LoopbackMeter(bool mbap) : mbap_(mbap) {
        WSADATA data{};
        WSAStartup(MAKEWORD(2, 2), &data);
        const LoopbackListener listener = ListenOnLoopback();
        listener_ = listener.socket;
        port_ = listener.port;
        u_long on = 1;
        ioctlsocket(listener_, FIONBIO, &on);
    }
    ~LoopbackMeter() {
        if (peer_ != INVALID_SOCKET) closesocket(peer_);
        closesocket(listener_);
        WSACleanup();
    }
    LoopbackMeter(const LoopbackMeter&) = delete;
    LoopbackMeter& operator=(const LoopbackMeter&) = delete;

    int Port() const { return port_; }

    // Takes the connection once it comes, then answers what has arrived; never waits.
    void Answer(const Registers& registers) {
        if (peer_ == INVALID_SOCKET) {
            peer_ = accept(listener_, nullptr, nullptr);
            if (peer_ == INVALID_SOCKET) return;
            u_long on = 1;
            ioctlsocket(peer_, FIONBIO, &on);
        }
        char buffer[512];
        int n = 0;
        while ((n = recv(peer_, buffer, sizeof buffer, 0)) > 0) heard_.insert(heard_.end(), buffer, buffer + n);
        const size_t requestSize = mbap_ ? 12 : 8;  // MBAP header of 7 and a PDU of 5; or address, PDU, CRC
        while (heard_.size() >= requestSize) {
            const Bytes request(heard_.begin(), heard_.begin() + static_cast<std::ptrdiff_t>(requestSize));
            heard_.erase(heard_.begin(), heard_.begin() + static_cast<std::ptrdiff_t>(requestSize));
            const Bytes reply = mbap_ ? MbapReply(request, registers) : ReadReply(registers, request[0]);
            send(peer_, reinterpret_cast<const char*>(reply.data()), static_cast<int>(reply.size()), 0);
        }
    }

private:
    // The RTU reply without its checksum, behind the request's transaction
    // identifier, protocol 0, the length and the unit identifier.
    static Bytes MbapReply(const Bytes& request, const Registers& registers) {
        const std::uint8_t unit = request[6];
        const Bytes rtu = ReadReply(registers, unit);
        const auto length = static_cast<std::uint16_t>(rtu.size() - 2);  // unit identifier and PDU
        Bytes reply(6 + length);
        reply[0] = request[0];
        reply[1] = request[1];
        reply[4] = static_cast<std::uint8_t>(length >> 8);
        reply[5] = static_cast<std::uint8_t>(length & 0xFF);
        std::copy(rtu.begin(), rtu.end() - 2, reply.begin() + 6);
        return reply;
    }

    bool mbap_;
    SOCKET listener_ = INVALID_SOCKET;
    SOCKET peer_ = INVALID_SOCKET;
    int port_ = 0;
    Bytes heard_;
};

class PortMappingTest : public ::testing::TestWithParam<Framing>, protected ComPortProgram<RegistryStore> {
protected:
    void SetUp() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
        address = std::string(GetParam().scheme) + "://127.0.0.1:" + DecimalText(meter.Port());
        ASSERT_TRUE(store.Write(std::string(kPortsPathPrefix) + "COM" + DecimalText(kMappedCom), address))
            << store.Problem();
        ASSERT_TRUE(OpenWindow());
    }
    void TearDown() override {
        CloseWindow();
        RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    }

    // Picks COMn as a click in the list does, which tells the frame.
    void SelectCom(int portNumber) {
        HWND box = window.Handle(kPortNumber);
        window.SetSelectedIndex(kPortNumber, portNumber - 1);
        SendMessageW(frame, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
    }

    bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
        return PumpMessagesUntil(condition, bound, [this] { meter.Answer(registers); });
    }

    std::string Voltage() const { return CellText(window.Handle(kRegisterList), 3, 1); }

    static constexpr wchar_t kKey[] = L"Software\\QAVN_30517";
    LoopbackMeter meter{GetParam().mbap};
    Registers registers = PackInUse();
    std::string address;
};

TEST_P(PortMappingTest, TheMappedComNumberReadsTheMeterOverTheNetworkLineAndItsTooltipNamesIt) {
    SelectCom(kMappedCom);
    EXPECT_EQ(LampTip(frame, window.Handle(kPortNumber)),
              Say(Message::PortOpensDevice, {{"port", "COM" + DecimalText(kMappedCom)}, {"device", address}}));
    // An unmapped number is still its own COM port.
    SelectCom(kMappedCom + 1);
    EXPECT_EQ(LampTip(frame, window.Handle(kPortNumber)),
              Say(Message::PortOpensDevice, {{"port", "COM6"}, {"device", "\\\\.\\COM6"}}));
    SelectCom(kMappedCom);

    SendMessageW(window.Handle(kConnectButton), BM_CLICK, 0, 0);
    ASSERT_EQ(window.Caption(kConnectButton), kDisconnectCaption) << LampTip(frame, window.Handle(kLamp));
    SendMessageW(window.Handle(kReadButton), BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !Voltage().empty(); }, 5s)) << LampTip(frame, window.Handle(kLamp));
    EXPECT_EQ(ListView_GetItemCount(window.Handle(kRegisterList)), 50);

    // A second reading shows what the meter says now.
    const std::string before = Voltage();
    registers[3] = static_cast<std::uint16_t>(registers[3] + 123);
    SendMessageW(window.Handle(kReadButton), BM_CLICK, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return Voltage() != before; }, 5s)) << "still " << before;
}

TEST_P(PortMappingTest, AHostThatRefusesTheConnectionIsSaidOnTheLampAtOnce) {
    // A port that is held but not listened on refuses connections.
    const SOCKET held = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof at;
    bind(held, reinterpret_cast<sockaddr*>(&at), length);
    getsockname(held, reinterpret_cast<sockaddr*>(&at), &length);
    const std::string port = DecimalText(ntohs(at.sin_port));
    ASSERT_TRUE(
        store.Write(std::string(kPortsPathPrefix) + "COM7", std::string(GetParam().scheme) + "://127.0.0.1:" + port));
    SelectCom(7);
    const auto start = std::chrono::steady_clock::now();
    SendMessageW(window.Handle(kConnectButton), BM_CLICK, 0, 0);
    const auto took = std::chrono::steady_clock::now() - start;
    closesocket(held);
    const std::string refused = Say(
        Message::HostDidNotConnect,
        {{"host", "127.0.0.1"}, {"port", port}, {"reason", "Windows Sockets error " + DecimalText(WSAECONNREFUSED)}});
    EXPECT_NE(LampTip(frame, window.Handle(kLamp)).find(refused), std::string::npos)
        << LampTip(frame, window.Handle(kLamp));
    // Refused, not given up on after the connect's few seconds.
    EXPECT_LT(took, 2s);
}

INSTANTIATE_TEST_SUITE_P(Schemes, PortMappingTest,
                         ::testing::Values(Framing{"tcp", false}, Framing{"modbus-tcp", true}),
                         [](const ::testing::TestParamInfo<Framing>& info) {
                             return info.param.mbap ? "ModbusTcp" : "Rtu";
                         });

}  // namespace
