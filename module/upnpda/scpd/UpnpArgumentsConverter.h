// Typed access to the argument texts of an action: numbers, booleans, CSV lists, dates,
// times and durations by argument name. The AV layer derives its converter from this one
// and adds its own forms after these; the order of the operations is therefore fixed.
#ifndef UPNP_ARGUMENTS_CONVERTER_H
#define UPNP_ARGUMENTS_CONVERTER_H

#include "UpnpAction.h"

class UpnpCsvString;
class UpnpCsvUI4;
class UpnpDateTime;
class UpnpDuration;
class UpnpTimeZone;
class VaskCsvString;

class UpnpArgumentsConverter
{
  public:
    enum {
        CSV_BUFFER_SIZE = 65536, // the serialised form of a list, NUL included
    };

    explicit UpnpArgumentsConverter(UpnpAction* action); // borrowed
    virtual ~UpnpArgumentsConverter();

    // A new[] copy through the action: 0; 7000 unset; 7007; 2002.
    virtual int GetValue(const char* name, char** value) const;
    // New objects from the text, the caller's; an object is handed out whatever its parse
    // gave (the caller checks it). 7000 with null when unset; 7007; 2002.
    virtual int GetValue(const char* name, UpnpCsvString** value) const;
    virtual int GetValue(const char* name, VaskCsvString** value) const;
    virtual int GetValue(const char* name, UpnpCsvUI4** value) const;
    // Numbers: 0, or 7000 when unset (0 given) or not a number of that kind.
    virtual int GetValue(const char* name, unsigned int* value) const;
    virtual int GetValue(const char* name, int* value) const;
    // True for "true", "1" or "yes" in any case; 7000 with false when unset.
    virtual int GetValue(const char* name, bool* value) const;
    virtual int GetValue(const char* name, UpnpDuration** value) const;
    virtual int GetValue(const char* name, UpnpDateTime** value) const;
    virtual int GetValue(const char* name, UpnpTimeZone** value) const;

    virtual int SetValue(const char* name, const char* value);
    virtual int SetValue(const char* name, unsigned int value);
    virtual int SetValue(const char* name, unsigned long value); // every decimal digit
    virtual int SetValue(const char* name, long value);
    virtual int SetValue(const char* name, int value);
    virtual int SetValue(const char* name, bool value); // "1" or "0"
    // The list's serialised form (at most 65535 characters): its serialiser's error, and
    // nothing stored, when it does not fit; 2002 without the buffer.
    virtual int SetValue(const char* name, const UpnpCsvString& value);
    virtual int SetValue(const char* name, const VaskCsvString& value);

    // The text inside the action (0, or the action's error) and the store of a copy; a
    // derived converter may take them from elsewhere, every typed form goes through them.
    virtual int getConstValue(const char* name, const char** text) const;
    virtual int setValue(const char* name, const char* text);

  private:
    UpnpArgumentsConverter(const UpnpArgumentsConverter&) = delete;
    UpnpArgumentsConverter& operator=(const UpnpArgumentsConverter&) = delete;

    // The text for a typed getter: 0 with a non-null text; the lookup's error; 7000 unset.
    int textOf(const char* name, const char** text) const;
    template <class T> int newFromText(const char* name, T** value) const;

    UpnpAction* m_action;
};

#endif
