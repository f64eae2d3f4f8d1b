// The npt time texts of the time-seek fields, converted to milliseconds.
#ifndef ORVEK_UTIL_H
#define ORVEK_UTIL_H

class OrvekUtil
{
  public:
    // "[h:m:]s[.fff]" (empty fields count 0, fraction digits past the third are dropped) into
    // milliseconds. False for a malformed text or one whose value does not fit 64 bits; ms is
    // then unchanged.
    static bool NptToMilliSeconds(const char* npt, long* ms);

    // The same; *overflow tells a value too large for 64 bits from a malformed text.
    static bool NptToMilliSeconds(const char* npt, long* ms, bool* overflow);

  private:
    // One field of digits ended by a colon; *position moves past the colon.
    static bool calcTimes(const char** position, long* value, bool* overflow);
    // The seconds field and its fraction, up to the end of the text.
    static bool calcSecAndMilliSec(const char* position, long* seconds, long* milliSeconds, bool* overflow);
};

#endif
