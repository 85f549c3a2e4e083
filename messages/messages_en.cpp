// The English catalogue.
#include "messages/message_catalogue.h"

namespace {

using enum Message;

// Each entry pairs a Message with its English text. The order is free, because MakeCatalogue
// stores each text at its message's index. No text may be empty, since an empty one counts as
// missing and stops the build. Names in braces are facts that Say fills in. A name may appear more
// than once, as {file} in IniNoAccess or {placeholder} in CsvNeedsIdInOutput, and each copy gets
// the same fact. A name that is not given stays in braces. Words naming the window's fixed Chinese
// labels, such as 联机, are kept as they stand.
constexpr CatalogueEntry kEntries[] = {
    {LampNotConnected, "Not connected."},
    {LampReady, "Connected to {port}; ready."},
    {LampWaiting, "Connected to {port}; waiting for the meter's answer."},
    {LampSilent,
     "Connected to {port}; the meter is not answering since {since}: {requests} unanswered; {last_good}. Check the "
     "meter's address, the baud rate and the wiring; requests keep going out."},
    {RequestCountOne, "{count} request"},
    {RequestCountMany, "{count} requests"},
    {LastGoodReplyAt, "last good reply at {time}"},
    {NoGoodReplyYet, "no good reply yet"},
    {LampReconnected, "Connected again by itself at {time} after the device came back."},
    {LampRejectedReplies, "Damaged or incomplete replies ignored since connecting: {count}"},
    {LampRefreshHeldByEdit, "Auto-refresh paused for editing"},
    {LineAtRate, "{port} at {baud} bit/s"},
    {PortOpenFailed, "Could not open {port}: {reason}"},
    {DeviceLost,
     "Lost the line {port}: the device went away. It is connected again by itself when it comes back; or pick a port "
     "and click 联机."},
    {SettingsNotRemembered, "The port and address were not remembered: {reason}"},
    {StoredByteTimeoutUnused,
     "The stored byte timeout Line/ByteTimeoutMs \"{text}\" is not a whole number of milliseconds from 2 to 1000; "
     "{ms} ms is used. Correct it or remove it."},

    {NoPortSelected, "No COM port selected; pick a number."},
    {PortOpensDevice, "{port} opens {device}."},
    {PortWithoutDevice, "{port}: {reason}"},

    {NoDeviceForPort,
     "no serial device found for {port}; plug in a USB serial adapter, or map {port} to a device under [Ports] in "
     "QAVN_30517.ini."},
    {DeviceMissing, "the device does not exist; plug in the adapter, or pick another COM number."},
    {MapAdvice,
     "pick the COM number of your adapter, or map this one to the adapter's device (such as /dev/ttyUSB0) under "
     "[Ports] in QAVN_30517.ini."},
    {NotSerialRegularFile, "it is a regular file, not a serial device; {advice}"},
    {NotSerialFifo, "it is a FIFO (named pipe), not a serial device; {advice}"},
    {NotSerialFolder, "it is a folder, not a serial device; {advice}"},
    {NotSerialSocket, "it is a socket, not a serial device; {advice}"},
    {NotSerialOtherFile, "it is a special file of another kind, not a serial device; {advice}"},
    {NotSerialNoLineSettings, "it is a device that takes no line settings, not a serial device; {advice}"},
    {FolderNotSearchable,
     "a folder on the way to the device may not be searched ({error}); check the path's folders, or map the COM "
     "number to another device path."},
    {DeviceLookupFailed, "the device cannot be looked up ({error}); check its path."},
    {PermissionDeniedAsRoot,
     "permission denied even though the program runs as root; a container or a security policy keeps the device from "
     "it. Let the device through, or run the program outside."},
    {PermissionDenied,
     "permission denied; add your user to the dialout group (sudo usermod -aG dialout $USER) and log in again."},
    {DeviceInUse, "the device is in use by another program; close that program and connect again."},
    {NoHardware,
     "no hardware answers behind this device name (an unplugged adapter or an absent port); plug the adapter in, or "
     "pick another COM number."},
    {DeviceOpenFailed,
     "the device could not be opened ({error}); check the adapter and its cable, then connect again."},
    {LineSettingsRefused, "the device does not take these line settings; pick another baud rate."},

    {ComPortInUse, "the port is in use by another program; close it and connect again."},
    {ComNoSuchPort, "no such port; check the adapter and pick another COM number."},
    {ComRefused, "Windows refused the port (error {error}); check the adapter and connect again."},
    {ComLineSettingsRefused,
     "the port does not take {baud} bit/s, 8 data bits, no parity; pick another baud rate or adapter."},

    {ReaderDeviceMissing, "the device does not exist; plug in the adapter, or name another port."},
    {ReaderPermissionDenied, "permission denied; add your user to the dialout group and log in again."},
    {ReaderDeviceInUse, "the device is in use by another program; close that program and try again."},
    {ReaderLineSettingsRefused, "the device does not take these line settings; try another --baud."},
    {ReaderOpenFailed, "it could not be opened ({error}); check the adapter and its cable."},
    {ReaderComPortInUse, "the port is in use by another program; close it and try again."},
    {ReaderComNoSuchPort, "no such port; check the adapter and name another COM number."},
    {ReaderComRefused, "Windows refused the port (error {error}); check the adapter and try again."},
    {ReaderComLineSettingsRefused, "the port does not take {baud} bit/s, 8 data bits, no parity; try another --baud."},
    {PortDidNotOpen, "{port} did not open: {reason}"},

    {IniNoClosingQuote, "its quoted value has no closing \""},
    {IniTextAfterQuote, "there is text after its quoted value"},
    {IniSectionUnclosed, "its section name has no closing ]"},
    {IniSectionNameless, "its section has no name"},
    {IniLineNotUnderstood, "it is neither a [section], a key=value setting nor a comment (a line starting with ;)"},
    {IniNoKey, "it has no key name before ="},
    {IniCannotUse,
     "The settings file {file} cannot be used: line {number} ({line}) is not understood: {wrong}. Correct or delete "
     "that line; until then the program reads no settings from the file and leaves it as it is."},
    {IniIsFolder,
     "The settings file {file} is a folder, not a file. Move that folder away or rename it; until then the program "
     "reads no settings and saves none."},
    {IniNoAccess,
     "The settings file {file} cannot be read ({error}). Give your user read and write access to it (chmod u+rw "
     "{file}), or move it away to start afresh; until then the program reads no settings and leaves the file as it "
     "is."},
    {IniUnreadable,
     "The settings file {file} cannot be read ({error}). Check the disk, or move the file away to start afresh."},
    {IniFolderCannotBeMade, "the folder cannot be made"},
    {IniNotSaved,
     "Settings not saved to {file} ({reason}). Make the folder {folder} writable for your user; until then the "
     "program keeps working but forgets this change when it closes."},
    {RegistryNotSaved,
     "Could not save {value} under HKEY_CURRENT_USER\\{key} (Windows error {error}); the program keeps working but "
     "forgets this setting when it closes. Check that your user may write to that registry key."},

    {LineCountOne, "{count} line"},
    {LineCountMany, "{count} lines"},
    {RecordingRefused,
     "Not recording to {path}: the file holds something other than a recording of this meter. Choose a new file "
     "name."},
    {RecordingCannotOpen, "Could not open {path} for writing. Choose a folder you may write to."},
    {RecordingCannotWrite, "Could not write to {path}: the disk may be full. Free some space or choose another disk."},
    {RecordingFileRemoved, "{path} was removed after {lines}. Start a new recording."},
    {RecordingFileReplaced, "{path} was replaced by another file after {lines}. Start a new recording."},
    {RecordingWriteFailed,
     "writing to {path} failed after {lines}; the disk may be full. Free some space and start a new recording."},
    {RecordingNote, "Recording to {path}: {lines}."},
    {RecordingActive, "Recording to {path}\n{lines} written"},
    {RecordingActiveLast, "Recording to {path}\n{lines} written, the last at {time}"},
    {RecordingStopped, "Recording stopped: {reason}"},
    {NotRecording, "Not recording"},

    {SpanLastMinute, "last minute"},
    {SpanLastTenMinutes, "last 10 minutes"},
    {SpanLastHour, "last hour"},
    {SpanAll, "all"},
    {TimeSpanLabel, "Time span:"},
    {DrawnRegistersLabel, "Registers drawn:"},
    {TrafficLabel, "The last 500 frames sent and received:"},
    {PauseButton, "Pause"},
    {ResumeButton, "Resume"},
    {PauseTip, "While paused the chart stands still; readings are collected as usual."},
    {CopyButton, "Copy to clipboard"},
    {SaveAsTextButton, "Save as text…"},
    {TrendTab, "Trend"},
    {TrafficTab, "Traffic"},
    {ChartEmpty, "No readings yet: connect and read, and the ticked registers are drawn here."},
    {ReadoutHint, "Move the pointer over the chart to see the readings at that time."},
    {ReadoutNoReading, "no reading"},
    {SaveTrafficTitle, "Save the traffic"},
    {TextFileFilter, "Text files (*.txt)"},
    {TrafficNotSaved, "The traffic was not saved to {path}: {error}. Try another folder or file name."},
    {TrafficFileNotCreated,
     "The traffic was not saved to {path}: the file cannot be made. Try another folder or file name."},
    {TrafficWriteFailed,
     "The traffic was not saved to {path}: writing failed; the disk may be full. Try another folder or file name."},
    {ClipboardBusy, "Another program holds the clipboard; the traffic was not copied. Try again in a moment."},
    {CopyTrafficTitle, "Copy the traffic"},
    {StartRecordingTitle, "Start recording"},
    {CsvFileFilter, "CSV files (*.csv)"},
    {TrafficTimeColumn, "Time"},
    {TrafficDirectionColumn, "Direction"},
    {TrafficVerdictColumn, "Verdict"},
    {TrafficBytesColumn, "Bytes (hex)"},

    {DirectionSent, "sent"},
    {DirectionReceived, "received"},
    {VerdictRequest, "request"},
    {VerdictUnanswered, "unanswered (timeout)"},
    {VerdictTextCommand, "text command"},
    {VerdictGood, "good reply"},
    {VerdictDamaged, "damaged (checksum)"},
    {VerdictForeignAddress, "foreign address"},
    {VerdictWrongFunction, "wrong function or count"},
    {VerdictUnasked, "reply nobody asked for"},
    {VerdictException, "exception"},
    {VerdictExceptionCode, "exception (code {code}: {meaning})"},

    {DeviceWentAway, "The serial device went away: plug the adapter back in and run the command again."},
    {ConnectionClosed,
     "The connection closed: the serial server or the network dropped it. Check the server and run the command "
     "again."},
    {ReadRefused,
     "The meter refused the request: exception {code} ({meaning}) on every try; check --id and that this is the "
     "right meter."},
    {WriteRefused, "The meter refused the request: exception {code} ({meaning}); check the register and the value."},
    {NoAnswer,
     "The meter did not answer ({tries} tries, {ms} ms each): check the cable, the meter's power, --baud and --id."},
    {OnlyDamaged,
     "No good reply in {tries} tries: {damaged} damaged or from another address; check the cable, the meter's power, "
     "--baud and --id."},
    {LineFlooded,
     "The line sends far more than a meter does (over {bytes} bytes for one request): check that it is the meter's "
     "line and that the serial server is set to the meter's rate."},
    {ExceptionIllegalFunction, "illegal function"},
    {ExceptionIllegalAddress, "illegal data address"},
    {ExceptionIllegalValue, "illegal data value"},
    {ExceptionDeviceFailure, "slave device failure"},
    {ExceptionAcknowledge, "acknowledge: still working on it"},
    {ExceptionBusy, "slave device busy"},
    {ExceptionUnnamed, "a code that Modbus does not name"},

    {ReadingCountOne, "{count} reading"},
    {ReadingCountMany, "{count} readings"},
    {Progress, "readings {readings}  unanswered {unanswered}  damaged {damaged}  {elapsed}"},
    {ProgressLast, "readings {readings}  unanswered {unanswered}  damaged {damaged}  {elapsed}  last {time}"},
    {Summary, "{readings}, {unanswered} unanswered, {damaged} damaged in {elapsed}"},
    {SummaryMissed, "{readings} ({missed} missed), {unanswered} unanswered, {damaged} damaged in {elapsed}"},
    {OutputHoldsOther,
     "{path} holds something other than these readings (its first line is not this header); name a new file or "
     "move that one away."},
    {OutputCannotOpen, "{path} could not be opened for writing; check the folder and its permissions."},
    {BadRegister, "REGISTER \"{text}\" is not one of the meter's: give 0000H to 0031H, as 0009H, 9 or 0x9."},
    {BadValue, "VALUE \"{text}\" is not a whole decimal number (for example 1200); nothing was written."},
    {ValueClamped, "{register} takes {low} to {high}: writing {value}."},
    {OutputDiskFull,
     "Could not write to {path}: the disk is full. The readings stop here; free some space and start again."},
    {OutputRemoved,
     "{path} was removed or replaced while the readings went to it. The readings stop here; start again with a new "
     "file."},
    {OutputWriteFailed, "Could not write to {path}: {reason}. The readings stop here."},
    {OutputClosed,
     "Could not write to {path}: the program reading it has ended (the other end of the pipe is closed). The readings "
     "stop here."},
    {SummaryNotStored, "{summary}; {count} not stored"},
    {IntervalOutOfRange, "--interval takes 0.01 to 86400 seconds, not \"{text}\"."},
    {DurationOutOfRange, "--duration takes more than 0 and up to 315360000 seconds (10 years), not \"{text}\"."},
    {CountOutOfRange, "--count takes a whole number from 1 to 2147483648, not \"{text}\"."},
    {ByteTimeoutOutOfRange, "--byte-timeout takes a whole number of milliseconds from 2 to 1000, not \"{text}\"."},
    {ComNumberOutOfRange, "--port {port}: COM ports are numbered 1 to 256."},
    {PortEmpty, "--port is empty: give a COM port such as COM3 or a device such as /dev/ttyUSB0."},
    {ReaderNotADevice, "it is a file, not a serial device; name the adapter's device, such as /dev/ttyUSB0."},
    {ReaderNotASerialDevice, "it is a device, but not a serial line; name the adapter's device, such as /dev/ttyUSB0."},
    {DeviceGoneRetrying, "{time}: the serial device went away; trying {port} again every second."},
    {DeviceBack, "{time}: the serial device is back after {elapsed}; reading on."},
    {ConnectionGoneRetrying, "{time}: the connection to {port} closed; connecting again every second."},
    {ConnectionBack, "{time}: connected to {port} again after {elapsed}; reading on."},
    {SummaryAway, "{summary}; the device was away {count} times for {elapsed} in all"},
    {WriteHoldsOther, "{register} holds {held}, asked {asked}."},
    {WriteUnconfirmedHolds, "The meter did not confirm the write, but {register} holds {asked} as asked."},
    {WriteUnknown,
     "The meter answered neither the write nor the read-back: {register} may or may not hold {asked}. Check the "
     "cable and read it again."},
    {StandardOutputName, "standard output"},
    {RunSummaryLines,
     "Run:           {start} to {end} ({duration})\n"
     "Readings:      {readings}, {gaps} gaps\n"
     "Charged:       {ah_charged} Ah, {wh_charged} Wh\n"
     "Discharged:    {ah_discharged} Ah, {wh_discharged} Wh\n"
     "Voltage:       {voltage_start} V to {voltage_end} V, lowest {voltage_min} V, highest {voltage_max} V\n"
     "Temperature:   {temperature_min} to {temperature_max} ℃; second {temperature2_min} to {temperature2_max} ℃\n"
     "Coulombic efficiency: {efficiency}\n"},
    {NotARecording, "{path} is not a recording of this program (its first line is not the readings' header)."},
    {RecordingUnreadable, "{path} could not be read; check the name and its permissions."},
    {RunSummaryShort,
     "Charged {ah_charged} Ah {wh_charged} Wh, discharged {ah_discharged} Ah {wh_discharged} Wh; {readings} readings, "
     "{gaps} gaps"},
    {RunSummaryRefused,
     "Left out:      {values} with a value outside the meter's range, {times} with a time outside the run\n"},
    {SplitNeedsOutput, "--split names its files after --output FILE: give one, such as --output run.csv."},
    {HelpListen,
     "hear a line that another master drives, without sending a byte: each answered read is a reading of the "
     "registers it carried, each write a line of its own; until --count readings, --duration, or Ctrl+C"},
    {HelpListenId, "keep only these meter addresses, e.g. 1,3,5-7 (default: every meter heard)"},
    {ListenNeedsSerialLine, "listen hears a serial line only; give a COM port or a device path."},
    {ListenStarted, "Listening on {port} at {baud} bit/s, sending nothing; Ctrl+C ends."},
    {ListenDeviceGone, "The device went away while listening ({port}); plug it in again and start listen again."},
    {ListenWrite, "» {time} meter {address} write {register} {name}: {value} ({answer})"},
    {ListenWriteEchoed, "echoed"},
    {ListenWriteRefused, "refused: {exception}"},
    {ListenWriteUnanswered, "not answered"},
    {ListenWithheld, "{registers}: not shown until this meter's format register 0002H is heard"},
    {ListenSummary,
     "Heard {readings} readings, {writes} writes and {refused} refused reads in {elapsed}; {skipped} bytes "
     "skipped (noise, collisions, frames cut short, other functions), {unmatched} frames unmatched."},
    {IdsNotUnderstood,
     "--id {text} is not understood: give meter addresses from 1 to 50 separated by commas, a range as 5-7, e.g. "
     "--id 1,3,5-7."},
    {IdOutOfRange, "--id: {id} is no meter address; they go from 1 to 50."},
    {IdRepeated, "--id: {id} is named twice; name each meter once."},
    {IdRangeBackwards, "--id: the range {text} runs backwards; write the lower address first, e.g. {example}."},
    {PortAddressNoHost, "{text} names no host: write {scheme}://HOST:PORT, e.g. {scheme}://192.0.2.10:4001."},
    {PortAddressNoPort, "{text} names no port: add it after a colon, e.g. {scheme}://{host}:4001."},
    {PortAddressBadPort, "{text}: the port must be a number from 1 to 65535."},
    {PortAddressBrackets, "{text}: write an IPv6 address in brackets, e.g. {scheme}://[::1]:4001."},
    {HostNotFound, "The host {host} was not found ({reason}): check its name, or give its address."},
    {HostDidNotConnect,
     "{host} port {port} did not take the connection ({reason}): check the address and port, and that the serial "
     "server is on and reachable."},
    {ConnectTimedOut, "no answer within {ms} ms"},
    {CsvNeedsIdInOutput,
     "With several meters CSV goes to one file per meter: give --output a name holding {placeholder}, e.g. --output "
     "run_{placeholder}.csv."},
    {WriteOneMeter, "write changes one meter: give --id a single address."},
    {MeterHeading, "Meter {address}"},
    {MeterSummary, "Meter {address}: {summary}"},
    {RecordingSplitChoices,
     "CSV files (*.csv)\nCSV, a file a day: NAME_YYYYMMDD.csv (*.csv)\nCSV, a file an hour: NAME_YYYYMMDD_HH.csv "
     "(*.csv)"},

    {ReaderAbout,
     "Reads, logs and writes the registers of a QAVN_M30517 coulomb meter over Modbus RTU.\nExit status: 0 done, 2 "
     "bad command line (or an output file of other contents), 3 the port did not open, 4 no answer after the "
     "retries, 5 only damaged or foreign replies, 6 the meter refused, 7 the output could not be written."},
    {HelpPort,
     "COMn (as in the window), a device path, tcp://HOST:PORT (RTU frames over TCP) or modbus-tcp://HOST:PORT"},
    {HelpBaud, "bit rate (default {baud})"},
    {HelpId, "the meter's address, 1-50 (default 1); read and watch take several, e.g. 1,3,5-7"},
    {HelpRetries, "tries after the first (default 2)"},
    {HelpByteTimeout,
     "milliseconds of silence that end a reply cut off mid-frame, 2-1000 (default 50; never less than 3.5 "
     "characters at the bit rate)"},
    {HelpFormat, "output format"},
    {HelpRead, "read the 50 registers once and print them"},
    {HelpWatch,
     "read every INTERVAL seconds until --count readings, --duration, or Ctrl+C; a reading that fails after its "
     "retries is counted and skipped once one has succeeded"},
    {HelpInterval, "seconds between readings (default 1)"},
    {HelpCount, "stop after N readings"},
    {HelpDuration, "stop after SECONDS"},
    {HelpOutput, "append the readings to FILE"},
    {HelpWrite, "write one register and print it before and after"},
    {HelpRegister, "0009H, 9 or 0x9"},
    {HelpValue, "a decimal integer"},
    {HelpNoReconnect, "end with status 3 when the device goes away, instead of waiting for it to come back"},
    {HelpSummary, "sum up recorded runs: Ah and Wh charged and discharged, voltages, temperatures"},
    {HelpFiles, "CSV recordings of the window or of watch, in time order"},
    {HelpSplit, "a file per local hour or day: FILE_YYYYMMDD_HH.csv or FILE_YYYYMMDD.csv, each with its header"},
    {ProgramAbout,
     "Reads and writes the registers of a QAVN_M30517 battery coulomb meter over a serial line (Modbus RTU). The "
     "window opens with no option."},
    {ProgramEnvironment,
     "Environment:\n"
     "  QAVN_PASSWORD     the device password sent by the password command (default 3851)\n"
     "  QAVN_LANG         zh or en: the language of the program's messages (default: the system's)\n"
     "  XDG_CONFIG_HOME   where QAVN_30517.ini (remembered settings, COM port devices) lives\n"
     "  QT_QPA_PLATFORM   offscreen runs the window without a display"},
    {NoDisplay,
     "qavn_meter_host: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); start it from a desktop session, or "
     "with xvfb-run."},
    {HelpHelp, "print this help and exit"},
    {HelpVersion, "print the version and exit"},
    {CommandLineWrong, "{problem}\nRun with --help to see the commands and options."},
    {UsageLabel, "Usage"},
    {OptionsLabel, "OPTIONS"},
    {OptionsGroup, "Options"},
    {SubcommandLabel, "COMMAND"},
    {SubcommandsGroup, "Commands"},
    {PositionalsGroup, "Arguments"},
    {RequiredLabel, "REQUIRED"},
    {ExcludesLabel, "Excludes"},

    {HelpPublish,
     "read every INTERVAL seconds and send each reading to MQTT (Home Assistant), a Prometheus endpoint or InfluxDB "
     "line protocol; runs until Ctrl+C or SIGTERM"},
    {HelpPublishSinkFails,
     "A sink that fails stops the publisher: when the InfluxDB output cannot take a line (its disk full, the file\n"
     "removed or replaced, its pipe closed, an I/O error) it says which output and why, writes no half line, and\n"
     "ends with status 7; as a service, systemd starts it again. A broker or a scraper that goes away is no\n"
     "failure: the broker is connected again, the scraper waited for."},
    {HelpMqtt,
     "mqtt://HOST[:PORT] or mqtts://HOST[:PORT]; user and password from QAVN_MQTT_USER and QAVN_MQTT_PASSWORD, or "
     "--mqtt-password-file"},
    {HelpMqttCa, "the CA certificate (PEM) that signed the broker's certificate (mqtts; default: the system's)"},
    {HelpMqttPasswordFile, "a file whose first line is USER:PASSWORD for the broker"},
    {HelpDiscoveryPrefix, "Home Assistant's discovery prefix (default homeassistant)"},
    {HelpPrometheus, "serve GET /metrics on [HOST:]PORT (the loopback unless HOST names another address)"},
    {HelpInflux, "append InfluxDB line protocol to FILE, or - for standard output"},
    {HelpConfig, "read these options from an INI file (KEY = VALUE, the option names without --)"},
    {PublishNoSink, "Nothing to publish to: name at least one of --mqtt, --prometheus and --influx."},
    {PublishLinuxOnly,
     "Publishing (MQTT, Prometheus, InfluxDB) is in the Linux build of qavn_meter; this Windows build reads, watches "
     "and writes."},
    {MqttBadUrl,
     "--mqtt \"{url}\" is not mqtt://HOST[:PORT] or mqtts://HOST[:PORT] (for example mqtt://127.0.0.1:1883)."},
    {PrometheusBadAddress, "--prometheus \"{text}\" is not [HOST:]PORT (for example 127.0.0.1:9101 or 9101)."},
    {PasswordFileMissing,
     "The password file {path} does not exist: create it with USER:PASSWORD on its first line, or name the right file "
     "with --mqtt-password-file."},
    {PasswordFileNotAllowed,
     "The password file {path} may not be read by the user this program runs as: let that user read it (for example "
     "give the file to that user's group and chmod 640), and no one else."},
    {PasswordFileFolder,
     "{path} is a folder, not a password file: name the file whose first line is USER:PASSWORD with "
     "--mqtt-password-file."},
    {PasswordFileEmpty, "The password file {path} is empty: write USER:PASSWORD on its first line."},
    {PasswordFileUnreadable,
     "The password file {path} cannot be read ({reason}): name a file whose first line is USER:PASSWORD."},
    {PasswordFileWrong,
     "The first line of the password file {path} is not USER:PASSWORD: write the user, a colon and the password on "
     "it, for example meter:secret."},
    {MqttCaMissing,
     "The CA file {path} (--mqtt-ca) does not exist: name the PEM file of the CA certificate that signed the broker's "
     "certificate."},
    {MqttCaNotAllowed,
     "The CA file {path} (--mqtt-ca) may not be read by the user this program runs as: a CA certificate is no secret, "
     "let everyone read it (chmod 644)."},
    {MqttCaFolder,
     "{path} (--mqtt-ca) is a folder, not a CA file: name the PEM file of the CA certificate that signed the broker's "
     "certificate."},
    {MqttCaUnreadable,
     "The CA file {path} (--mqtt-ca) cannot be read ({reason}): name the PEM file of the CA certificate that signed "
     "the broker's certificate."},
    {MqttCaNotCertificate,
     "The CA file {path} (--mqtt-ca) holds no certificate in PEM form (a block that begins with -----BEGIN "
     "CERTIFICATE-----): name the CA's certificate, not a key; turn a DER file into PEM with openssl x509 -inform der "
     "-in FILE -out ca.pem."},
    {MqttUnreachable,
     "The MQTT broker {host}:{port} cannot be reached ({reason}): check the address and port, that the broker runs, "
     "and the firewall."},
    {MqttTlsFailed,
     "The TLS connection to the MQTT broker {host}:{port} failed: its certificate is not signed by the CA given "
     "(--mqtt-ca) or is not made out to the name {host}. Name the broker as its certificate does, or give the CA that "
     "signed it."},
    {MqttRefusedLogin,
     "The MQTT broker {host}:{port} refused the login: the user or password is wrong, none was given, or this user may "
     "not connect. Check QAVN_MQTT_USER and QAVN_MQTT_PASSWORD, or the password file (--mqtt-password-file)."},
    {MqttRefusedProtocol,
     "The MQTT broker {host}:{port} refused the connection: it does not take MQTT 3.1.1, which this program speaks. "
     "Use a broker that does."},
    {MqttRefusedUnavailable,
     "The MQTT broker {host}:{port} says it is unavailable just now: try again later, and look at the broker's log."},
    {MqttRefused, "The MQTT broker {host}:{port} refused the connection with answer code {code}: its log says why."},
    {MqttNoAnswer,
     "The MQTT broker {host}:{port} accepted the connection but did not answer within {seconds} seconds: is it an MQTT "
     "broker, and is mqtts:// needed?"},
    {MqttConnectionLost,
     "The connection to the MQTT broker was lost ({reason}); connecting again, keeping only the last reading of each "
     "meter meanwhile."},
    {MqttConnectedAgain, "Connected to the MQTT broker again."},
    {PrometheusCannotListen,
     "Cannot serve /metrics on {host}:{port} ({reason}): choose another port with --prometheus, or stop the program "
     "that uses it."},
    {InfluxWriteFailed,
     "The InfluxDB output failed: {problem} No half line was written; the publisher ends here with status 7."},
    {PublishMeterSilent, "Meter at address {id}: {problem}"},
};

}  // namespace

// MakeCatalogue is consteval, so a message that is left out, given twice or given an empty text
// makes this line fail to compile instead of failing at run time. constinit makes the table
// constant-initialized, so a Say() called during static start-up already finds its texts. The
// table is indexed in the Message enum's order, not in the order of kEntries. Each string_view
// points into the string literals above, which last for the whole program.
constinit const Catalogue kEnglishCatalogue = MakeCatalogue(kEntries);
