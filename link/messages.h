#pragma once
// Every text the program adds to its fixed Chinese window and to the reader,
// in one catalogue per language (messages_en.cpp, messages_zh.cpp). A message
// names its facts in braces, "Connected to {port}; ready.", and Say fills them
// in, so that each language orders a sentence its own way.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "link/language.h"

enum class Message {
    // The lamp's tooltip
    LampNotConnected,
    LampReady,
    LampWaiting,
    LampSilent,
    RequestCountOne,
    RequestCountMany,
    LastGoodReplyAt,
    NoGoodReplyYet,
    LampReconnected,
    LampRejectedReplies,
    LineAtRate,
    PortOpenFailed,
    DeviceLost,
    SettingsNotRemembered,
    // The COM box's tooltip
    NoPortSelected,
    PortOpensDevice,
    PortWithoutDevice,
    // Why a serial device did not open (Linux)
    NoDeviceForPort,
    DeviceMissing,
    MapAdvice,
    NotSerialRegularFile,
    NotSerialFifo,
    NotSerialFolder,
    NotSerialSocket,
    NotSerialOtherFile,
    NotSerialNoLineSettings,
    FolderNotSearchable,
    DeviceLookupFailed,
    PermissionDeniedAsRoot,
    PermissionDenied,
    DeviceInUse,
    NoHardware,
    DeviceOpenFailed,
    LineSettingsRefused,
    // Why a COM port did not open (Windows)
    ComPortInUse,
    ComNoSuchPort,
    ComRefused,
    ComLineSettingsRefused,
    // The same for the reader, whose advice names its options
    ReaderDeviceMissing,
    ReaderPermissionDenied,
    ReaderDeviceInUse,
    ReaderLineSettingsRefused,
    ReaderOpenFailed,
    ReaderComPortInUse,
    ReaderComNoSuchPort,
    ReaderComRefused,
    ReaderComLineSettingsRefused,
    PortDidNotOpen,
    // The settings file (Linux) and the registry (Windows)
    IniNoClosingQuote,
    IniTextAfterQuote,
    IniSectionUnclosed,
    IniSectionNameless,
    IniLineNotUnderstood,
    IniNoKey,
    IniCannotUse,
    IniIsFolder,
    IniNoAccess,
    IniUnreadable,
    IniFolderCannotBeMade,
    IniNotSaved,
    RegistryNotSaved,
    // Recording
    LineCountOne,
    LineCountMany,
    RecordingRefused,
    RecordingCannotOpen,
    RecordingCannotWrite,
    RecordingFileRemoved,
    RecordingWriteFailed,
    RecordingNote,
    RecordingActive,
    RecordingActiveLast,
    RecordingStopped,
    NotRecording,
    // The trend window
    SpanLastMinute,
    SpanLastTenMinutes,
    SpanLastHour,
    SpanAll,
    TimeSpanLabel,
    DrawnRegistersLabel,
    TrafficLabel,
    PauseButton,
    ResumeButton,
    PauseTip,
    CopyButton,
    SaveAsTextButton,
    TrendTab,
    TrafficTab,
    ChartEmpty,
    ReadoutHint,
    ReadoutNoReading,
    SaveTrafficTitle,
    TextFileFilter,
    TrafficNotSaved,
    TrafficFileNotCreated,
    TrafficWriteFailed,
    ClipboardBusy,
    CopyTrafficTitle,
    StartRecordingTitle,
    CsvFileFilter,
    TrafficTimeColumn,
    TrafficDirectionColumn,
    TrafficVerdictColumn,
    TrafficBytesColumn,
    // The traffic list
    DirectionSent,
    DirectionReceived,
    VerdictRequest,
    VerdictUnanswered,
    VerdictTextCommand,
    VerdictGood,
    VerdictDamaged,
    VerdictForeignAddress,
    VerdictWrongFunction,
    VerdictUnasked,
    VerdictException,
    VerdictExceptionCode,
    // The reader's exchanges with the meter
    DeviceWentAway,
    ReadRefused,
    WriteRefused,
    NoAnswer,
    OnlyDamaged,
    ExceptionIllegalFunction,
    ExceptionIllegalAddress,
    ExceptionIllegalValue,
    ExceptionDeviceFailure,
    ExceptionAcknowledge,
    ExceptionBusy,
    ExceptionUnnamed,
    // The reader's watch
    ReadingCountOne,
    ReadingCountMany,
    Progress,
    ProgressLast,
    Summary,
    SummaryMissed,
    OutputHoldsOther,
    OutputCannotOpen,
    BadRegister,
    BadValue,
    ValueClamped,
    // Command lines
    ReaderAbout,
    HelpPort,
    HelpBaud,
    HelpId,
    HelpRetries,
    HelpFormat,
    HelpRead,
    HelpWatch,
    HelpInterval,
    HelpCount,
    HelpDuration,
    HelpOutput,
    HelpWrite,
    HelpRegister,
    HelpValue,
    ProgramAbout,
    ProgramEnvironment,
    NoDisplay,
    HelpHelp,
    HelpVersion,
    CommandLineWrong,
    UsageLabel,
    OptionsLabel,
    OptionsGroup,
    SubcommandLabel,
    SubcommandsGroup,
    PositionalsGroup,
    RequiredLabel,
    ExcludesLabel,
    Count  // not a message: how many there are
};

inline constexpr size_t kMessageCount = static_cast<size_t>(Message::Count);

struct Fact {
    std::string_view name;  // as written in braces in the message
    std::string text;
};

// The message in the current language, its facts filled in.
std::string Say(Message message, std::initializer_list<Fact> facts = {});
std::string SayIn(Language language, Message message, std::initializer_list<Fact> facts = {});
// "1 line" or "2 lines": `one` for a count of one, `many` for any other; the
// count is the fact {count}.
std::string SayCount(Message one, Message many, long long count);

// The catalogue's text of a message, its facts still in braces.
std::string_view MessageText(Language language, Message message);
