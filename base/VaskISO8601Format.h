// ISO 8601 date text as used in DIDL-Lite: "YYYY-MM-DD", optionally "Thh:mm:ss", ".mmm",
// and "Z" or "+hh:mm" / "-hhmm". Written always with milliseconds.
#ifndef VASK_ISO8601_FORMAT_H
#define VASK_ISO8601_FORMAT_H

#include "VaskDate.h"
#include "VaskDateFormat.h"

class VaskISO8601Format : public VaskDateFormat
{
  public:
    VaskISO8601Format();
    ~VaskISO8601Format() override;

    // Null with 2003 for malformed text, 2002 without memory; status 0 on success.
    static VaskDate* ISO8601Parse(const char* text, int* status);
    // 24 without zone, 25 for UTC, 30 with an offset; 1 for an unknown mode.
    static int ISO8601CalculateLength(VaskDate& date);
    // 2003 for a null buffer, a size below the needed length or an unknown mode; 2001 (and
    // an empty buffer) when the text did not fit.
    static int ISO8601Format(VaskDate& date, char* buffer, int size);

    // With the convert flag: the parsed date is converted into the format's zone, and
    // Format writes a converted copy (CalculateLength then gives the converted size).
    VaskDate* Parse(const char* text, int* status) override;
    int Format(VaskDate& date, char* buffer, int size) override;
    int CalculateLength(VaskDate& date) override;

    // One link of the reading chain: handles its part of the text and hands the rest to
    // the next link; the end of the chain accepts only an empty rest.
    class Parser
    {
      public:
        explicit Parser(Parser* next) : m_next(next) {}
        virtual ~Parser() {}
        virtual int Parse(const char* text, VaskDate& date);

      protected:
        int Next(const char* text, VaskDate& date);

      private:
        Parser* m_next;
    };
    class DateParser : public Parser
    {
      public:
        explicit DateParser(Parser* next) : Parser(next) {}
        int Parse(const char* text, VaskDate& date) override;
    };
    class TimeParser : public Parser
    {
      public:
        explicit TimeParser(Parser* next) : Parser(next) {}
        int Parse(const char* text, VaskDate& date) override;
    };
    class MSecParser : public Parser
    {
      public:
        explicit MSecParser(Parser* next) : Parser(next) {}
        int Parse(const char* text, VaskDate& date) override;
    };
    class UTCParser : public Parser
    {
      public:
        explicit UTCParser(Parser* next) : Parser(next) {}
        int Parse(const char* text, VaskDate& date) override;
    };
    class TimeZoneParser : public Parser
    {
      public:
        explicit TimeZoneParser(Parser* next) : Parser(next) {}
        int Parse(const char* text, VaskDate& date) override;
    };
};

#endif
