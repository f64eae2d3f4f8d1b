// The demo: the library's lower half at work in one run, then a hosted UPnP device. It logs
// through the platform logger, makes UUIDs, runs a periodic timer task, serves and reads back
// a small description over HTTP, and hosts a switch device (SSDP, description, SCPD, SOAP
// and GENA) on the address given, calls one of its actions over the network and, with
// --serve, keeps it up for an outside control point until SIGTERM or SIGINT. The command line
// is read whole first: --help prints the usage, anything unknown is refused with it (exit 2).
#include <arpa/inet.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <string>
#include <vector>

#include "NurbHttpClient.h"
#include "NurbHttpServer.h"
#include "NurbHttpServerConnection.h"
#include "PirlDemoControlPoint.h"
#include "PirlDemoSwitch.h"
#include "PplLog.h"
#include "PplThread.h"
#include "PplTime.h"
#include "UpnpSimulSoapClient.h"
#include "VaskISO8601Format.h"
#include "VaskStatus.h"
#include "VaskThreadFactory.h"
#include "VaskTimerImpl.h"
#include "VaskUuid.h"
#include "VaskXmlSchema.h"
#include "VaskXmlSchemaParser.h"

namespace
{

// Chains its stages so that the end can check the beginning: main fills g_udn before the server
// starts, the handler writes it into the document, DescriptionReader pulls it out of the fetched
// body, and main compares the two. g_ticks brings the timer's count back from OnTick in the same
// way, and the switch is hosted only when both checks hold. g_stop links the signal handler to the
// serving loop in HostSwitch. A stage that fails returns early through Fail, so the later ones do
// not run.
char g_udn[64];

// Serves one description document at "/description.xml", 404 elsewhere.
class DescriptionHandler : public NurbHttpServerRequestHandler
{
  public:
    int ProcessRequest(NurbHttpServerConnection* c) override
    {
        if (strcmp(c->GetRequestPath(), "/description.xml") != 0) {
            return c->SendResponseHeader(404);
        }
        std::string body =
            std::string("<?xml version=\"1.0\"?>\n"
                        "<root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
                        "<device><deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType>"
                        "<friendlyName>Demo media server</friendlyName><UDN>uuid:") +
            g_udn + "</UDN></device></root>";
        c->SetStatusCode(200);
        c->SetContentType("text/xml; charset=\"utf-8\"");
        // The length counts bytes and has to be set before SendResponseHeader, which sends it
        // along with the status and type.
        c->SetContentLength(static_cast<int64_t>(body.size()));
        int r = c->SendResponseHeader();
        int64_t sent = 0;
        // If the header could not be sent, its error is returned and the body is not attempted.
        return r != VASK_OK ? r : c->SendResponseBody(body.data(), body.size(), &sent, true);
    }
    void Stop(bool) override {}
};

class DescriptionHandlerFactory : public NurbHttpServerRequestHandlerFactory
{
  public:
    NurbHttpServerRequestHandler* CreateRequestHandler() override
    {
        // The nothrow form gives a null pointer when memory runs out, instead of an exception
        // thrown into the server's code.
        return new (std::nothrow) DescriptionHandler;
    }
    void DestroyRequestHandler(NurbHttpServerRequestHandler* h) override { delete h; }
};

// Reads friendlyName and UDN of the root device.
class DescriptionReader : public VaskXmlSchema
{
  public:
    // The ids start at 1, so the 0 in the parent column of the root row cannot be taken for an
    // element.
    enum { ROOT = 1, DEVICE, TYPE, NAME, UDN };
    DescriptionReader() : VaskXmlSchema(kTable, kRows, 64) {}
    std::string name, udn;

  protected:
    int EnterElement(int, const char*, PplSaxAttrList*) override { return 0; }
    // Assigning to a std::string copies the characters, so name and udn stay valid after the
    // buffer is released below.
    int LeaveElement(int id, const char*, const char* text) override
    {
        if (id == NAME) {
            name = text;
        } else if (id == UDN) {
            udn = text;
        }
        // deviceType is not kept, but its buffer still has to be freed here; the root and device
        // rows are not text rows and are left alone.
        if (id == TYPE || id == NAME || id == UDN) {
            delete[] text; // text rows hand their buffer over
        }
        return 0;
    }

  private:
    static const VaskXmlSchemaElement::nodeDesc kTable[];
    // Must equal the number of rows in kTable: with more rows the table does not compile, with
    // fewer the rest would be zero-filled rows.
    static const unsigned int kRows = 5;
};

// Each row names its own id, then its parent's. The seventh column matches the number of rows
// under that parent: 1 for root, 3 for device, 0 for the text rows. Keep it in step when adding a
// row.
const VaskXmlSchemaElement::nodeDesc DescriptionReader::kTable[kRows] = {
    {ROOT, 0, "root", VaskXmlSchemaElement::TYPE_ELEMENT, 1, 1, 1, 0},
    {DEVICE, ROOT, "device", VaskXmlSchemaElement::TYPE_ELEMENT, 1, 1, 3, 0},
    {TYPE, DEVICE, "deviceType", VaskXmlSchemaElement::TYPE_TEXT, 1, 1, 0, 0},
    {NAME, DEVICE, "friendlyName", VaskXmlSchemaElement::TYPE_TEXT, 1, 1, 0, 0},
    {UDN, DEVICE, "UDN", VaskXmlSchemaElement::TYPE_TEXT, 1, 1, 0, 0},
};

// Atomic because the timer thread increments it while main polls it.
std::atomic<int> g_ticks{0};
void OnTick(void*, PplTime const& due)
{
    // The incremented value is kept in a local, so the line logs this tick's own number even if
    // the counter moves on.
    int tick = ++g_ticks;
    PplLogCS(PPL_LOG_INFO, "timer tick %d, due at %lld.%06lld", tick, static_cast<long long>(due.sec),
             static_cast<long long>(due.usec));
}

// Returns 1 so that a caller can log and leave in one statement; main uses 2 for a bad command
// line only.
int Fail(const char* what, int code)
{
    PPL_LOG(PPL_LOG_ERROR, "%s failed: %d", what, code);
    return 1;
}

std::atomic<bool> g_stop{false};
void OnSignal(int)
{
    // A signal handler may do very little, so it only sets the flag; the serving loop notices it
    // and does the logging and stopping.
    g_stop = true;
}

void LogAction(const char* line)
{
    PplLogCS(PPL_LOG_INFO, "switch %s", line);
}

// One action on the hosted switch through the SOAP client, as any control point would.
int CallSwitch(UpnpSimulSoapClient& soap, const char* address, unsigned short port, const char* action,
               const char* inName, const char* inValue, std::string* result)
{
    // The casts are there because UpnpArgument holds non-const pointers. With a null inName, as
    // for GetStatus, this struct is not passed on and the count sent is 0.
    UpnpArgument in{const_cast<char*>(inName), const_cast<char*>(inValue)};
    UpnpArgument* out = nullptr;
    int outCount = 0;
    int errorCode = 0;
    const char* description = nullptr;
    int r = soap.SendRequest(1, address, port, pirldemo::kControlPath, pirldemo::kServiceType, action,
                             inName != nullptr ? &in : nullptr, inName != nullptr ? 1 : 0, &out, &outCount,
                             &errorCode, &description);
    // Only the first output argument is used: name "ResultStatus" with value "1" gives
    // "ResultStatus=1", the form HostSwitch compares with. No output gives an empty string.
    if (r == 0 && result != nullptr) {
        *result = outCount > 0 ? std::string(out[0].name) + "=" + out[0].value : "";
    }
    // Reached after a failed request too, which is why out and description start as null. It must
    // follow the copy into result, which reads out.
    soap.FreeRequest(1, out, outCount, description);
    return r;
}

// Hosts the switch on address, calls it once over the network, serves on request, stops.
int HostSwitch(const char* address, int serveSeconds)
{
    // The device and the client calls share this constant, so the calls reach the port the switch
    // was started on.
    const unsigned short port = 49152;
    pirldemo::DemoSwitch device;
    int r = device.Start(address, port, LogAction);
    if (r != 0) {
        return Fail("switch start", r);
    }
    PplLogCS(PPL_LOG_INFO, "hosting UDN %s", device.Udn().c_str());
    PplLogCS(PPL_LOG_INFO, "LOCATION %s (advertised by SSDP on %s)", device.Location().c_str(), address);
    PplLogCS(PPL_LOG_INFO, "service %s: control %s, events %s, SCPD %s", pirldemo::kServiceType,
             pirldemo::kControlPath, pirldemo::kEventPath, pirldemo::kScpdPath);

    UpnpSimulSoapClient soap;
    std::string status;
    r = soap.Initialize(1);
    if (r == 0) {
        r = CallSwitch(soap, address, port, "SetTarget", "newTargetValue", "1", nullptr);
    }
    // GetStatus runs only after SetTarget succeeded, since the final check expects the value that
    // call has set.
    if (r == 0) {
        r = CallSwitch(soap, address, port, "GetStatus", nullptr, nullptr, &status);
    }
    // Runs whether or not the calls worked; r still holds the first failure for the test below.
    soap.Finalize();
    if (r != 0) {
        device.Stop();
        return Fail("action call", r);
    }
    PplLogCS(PPL_LOG_INFO, "called over the network: SetTarget(1), then GetStatus gives %s", status.c_str());

    if (serveSeconds > 0) {
        // The handlers are installed only for serving, so before this point either signal has its
        // default effect and ends the process.
        signal(SIGTERM, OnSignal);
        signal(SIGINT, OnSignal);
        PplLogCS(PPL_LOG_INFO, "serving for up to %d s; stop with SIGTERM or Ctrl-C", serveSeconds);
        // Each pass sleeps 100 ms, so 30 seconds make 300 passes, and a signal is noticed after
        // about one pass at most.
        for (int waited = 0; !g_stop.load() && waited < serveSeconds * 10; waited++) {
            PplThreadSleep(100);
        }
    }
    device.Stop();
    PplLogCS(PPL_LOG_INFO, "switch stopped");
    // Judges the status read before serving began, so an outside control point that changes the
    // switch later does not affect the exit code.
    return status == "ResultStatus=1" ? 0 : 1;
}

const char kUsage[] =
    "usage: pirl_demo [ADDRESS] [--serve SECONDS]\n"
    "         the lower half at work, then a switch device hosted on ADDRESS (an IPv4 address,\n"
    "         127.0.0.1 by default), called once and, with --serve, kept up for SECONDS\n"
    "       pirl_demo cp [--seconds N] [--interface NAME]...\n"
    "         the application control point alone for N seconds (5 by default) on the\n"
    "         interfaces named (all by default)\n"
    "       pirl_demo [cp] --help\n";

// What the command line asks for; read whole before anything is opened.
struct Options {
    bool help = false;
    bool controlPoint = false;
    // Points either at this literal or into argv; both outlive the options.
    const char* address = "127.0.0.1";
    // Zero means do not serve. It can only be the default, since PositiveNumber refuses a 0 from
    // the command line.
    int serveSeconds = 0;
    int seconds = 5;
    std::vector<std::string> interfaces;
};

// A whole positive decimal number that fits an int.
bool PositiveNumber(const char* text, int* value)
{
    // strtol would accept leading blanks and a sign, so " 5" and "+5" are refused here by asking
    // for a digit first. Null stands for a value missing at the end of the line.
    if (text == nullptr || *text < '0' || *text > '9') {
        return false;
    }
    char* end = nullptr;
    // strtol sets errno on overflow but does not reset it on success, so an old error would
    // otherwise be taken for a new one.
    errno = 0;
    const long number = strtol(text, &end, 10);
    // "30s" stops at the s and is refused. The cap of 31536000 also keeps the multiplication by 10
    // in HostSwitch at 315360000 or less, within a 32-bit int.
    if (errno != 0 || *end != '\0' || number < 1 || number > 86400 * 365) {
        return false;
    }
    *value = static_cast<int>(number);
    return true;
}

// False for an argument it does not know, a value missing or malformed.
bool ParseArguments(int argc, char** argv, Options* options)
{
    int i = 1;
    // The mode is chosen by the first argument alone. A later "cp" is tried as an address, or
    // refused as unknown, like other stray words.
    if (argc > 1 && strcmp(argv[1], "cp") == 0) {
        options->controlPoint = true;
        i = 2;
    }
    bool addressSeen = false;
    for (; i < argc; i++) {
        const char* arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
            // Parsing goes on after the help flag, so "--help --bogus" is still refused with exit
            // code 2.
            options->help = true;
        } else if (options->controlPoint && strcmp(arg, "--seconds") == 0) {
            if (!PositiveNumber(value, &options->seconds)) {
                return false;
            }
            i++;
        } else if (options->controlPoint && strcmp(arg, "--interface") == 0) {
            // A leading dash is taken for the next option, so "--interface --seconds 3" counts as
            // a missing value.
            if (value == nullptr || value[0] == '\0' || value[0] == '-') {
                return false;
            }
            options->interfaces.push_back(value);
            // Steps over the value, which would otherwise be parsed as an argument of its own.
            i++;
        } else if (!options->controlPoint && strcmp(arg, "--serve") == 0) {
            if (!PositiveNumber(value, &options->serveSeconds)) {
                return false;
            }
            i++;
        } else if (!options->controlPoint && !addressSeen && arg[0] != '-') {
            // The parsed form only proves that the text is a dotted IPv4 address; the text itself
            // is what is kept. Host names are refused.
            in_addr parsed{};
            if (inet_pton(AF_INET, arg, &parsed) != 1) {
                return false;
            }
            options->address = arg;
            // A second address then fails the branch condition and ends in the refusal below.
            addressSeen = true;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseArguments(argc, argv, &options)) {
        fputs(kUsage, stderr);
        return 2;
    }
    if (options.help) {
        fputs(kUsage, stdout);
        return 0;
    }
    if (options.controlPoint) {
        return pirldemo::RunControlPoint(options.seconds, options.interfaces);
    }
    const char* address = options.address;
    const int serveSeconds = options.serveSeconds;
    PPL_LOG(PPL_LOG_INFO, "demo starting");

    vask_uuid_t uuid;
    vask_uuid_generate(uuid);
    vask_uuid_unparse(uuid, g_udn);
    char second[64];
    vask_uuid_generate(uuid);
    vask_uuid_unparse(uuid, second);
    PplLogCS(PPL_LOG_INFO, "uuids %s and %s", g_udn, second);

    // A periodic task on the timer thread: three ticks 100 ms apart.
    VaskThreadFactoryImpl factory(-1, -1);
    VaskTimerImpl timer(factory, 10, false);
    int r = timer.Start();
    if (r != VASK_OK) {
        return Fail("timer start", r);
    }
    timer.Schedule(OnTick, nullptr, 100, nullptr, 100);
    // Polls every 50 ms and gives up after about 5 seconds. Giving up is not an error here; the
    // tick count is tested near the end of main.
    for (int waited = 0; g_ticks.load() < 3 && waited < 5000; waited += 50) {
        PplThreadSleep(50);
    }
    // Ticks may still arrive between the end of the loop and this call, so the count can pass 3
    // and the later test asks only for fewer than 3.
    timer.Cancel(OnTick, nullptr, nullptr);
    timer.Stop();

    // The HTTP server on loopback, one to two workers.
    DescriptionHandlerFactory handlers;
    // Declared after handlers, so it is destroyed first and the factory outlives the server that
    // points to it.
    NurbHttpServer server(nullptr);
    server.SetServerName("Linux/6 UPnP/1.0 pirl-demo/1.0");
    server.SetWorkerThreadAttr(1, 2, -1, -1, -1);
    server.SetRequestHandlerFactory(&handlers, true);
    const unsigned short port = 54380;
    r = server.StartServer(port, "127.0.0.1", 8);
    if (r != VASK_OK) {
        return Fail("server start", r);
    }
    PplLogCS(PPL_LOG_INFO, "HTTP server on 127.0.0.1:%u", port);

    NurbHttpClient client;
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/description.xml";
    r = client.Get(url.c_str());
    std::string body;
    if (r == VASK_OK) {
        char buf[1024];
        int n = 0;
        // The loop ends on an error or on a successful read of zero bytes. The buffer is not
        // terminated, so exactly n bytes are appended.
        while ((r = client.Receive(buf, sizeof buf, &n)) == VASK_OK && n > 0) {
            body.append(buf, n);
        }
    }
    // A missing Server header comes back as null, which %s must not be given, so an empty string
    // stands in.
    PplLogCS(PPL_LOG_INFO, "GET %s: status %d, %zu bytes, Server \"%s\"", url.c_str(), client.GetStatusCode(),
             body.size(), client.GetResponseHeader("Server") ? client.GetResponseHeader("Server") : "");
    client.Close();
    server.StopServer(false);
    if (client.GetStatusCode() != 200) {
        return Fail("GET", client.GetStatusCode());
    }

    DescriptionReader reader;
    VaskXmlSchemaParser parser;
    parser.SetSchema(&reader);
    r = parser.Parse(body.c_str());
    // Two results are checked: what the parser returned and the status the schema reader keeps
    // itself.
    if (r != VASK_OK || reader.GetStatus() != VASK_OK) {
        return Fail("description parse", r);
    }
    PplLogCS(PPL_LOG_INFO, "friendlyName \"%s\", UDN %s", reader.name.c_str(), reader.udn.c_str());

    PplTime now;
    PplGetTimeOfDay(&now);
    time_t seconds = static_cast<time_t>(now.sec);
    PplTm tm;
    VaskDate date;
    // Starts empty so that the log line below still has a valid string when a conversion step
    // fails.
    char iso[64] = "";
    // The steps run in order and stop at the first failure. tm_year counts from 1900 and tm_mon
    // from 0, so 124 and 0 become 2024 and 1; 250999 microseconds become 250 milliseconds.
    if (PplGmTime(&seconds, &tm) == PPL_STATUS_OK &&
        date.Set(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                 static_cast<int>(now.usec / 1000)) == VASK_OK &&
        date.SetTimeZoneMode(VaskDate::ZONE_UTC) == VASK_OK) {
        VaskISO8601Format::ISO8601Format(date, iso, sizeof iso);
    }
    PplLogCS(PPL_LOG_INFO, "now %s; %d timer ticks", iso, g_ticks.load());
    // The handler put "uuid:" in front of g_udn in the document, so the same prefix is added
    // before comparing.
    if (reader.udn != std::string("uuid:") + g_udn || g_ticks < 3) {
        return 1;
    }
    r = HostSwitch(address, serveSeconds);
    PplLogCS(PPL_LOG_INFO, "done");
    return r;
}
