// One argument of an SCPD action: its name, direction as written, the retval mark and the
// related state variable.
#ifndef UPNP_SCPD_ACTION_ARGUMENT_H
#define UPNP_SCPD_ACTION_ARGUMENT_H

enum UpnpScpdDirection {
    UPNP_SCPD_DIRECTION_IN = 0,
    UPNP_SCPD_DIRECTION_OUT = 1,
    UPNP_SCPD_DIRECTION_UNKNOWN = 2,
};

class UpnpScpdActionArgument
{
  public:
    UpnpScpdActionArgument();
    // A deep copy; IsMemoryAllocated() tells whether every text could be copied.
    UpnpScpdActionArgument(const UpnpScpdActionArgument& other);
    ~UpnpScpdActionArgument();

    const char* GetName() const { return m_name; }
    UpnpScpdDirection GetDirection() const { return String2Direction(m_direction); }
    bool IsRetVal() const { return m_retval; }
    const char* GetRelatedStateVariable() const { return m_relatedStateVariable; }

    // Copies: 0; 7000 for null; 2002.
    int SetName(const char* name);
    int SetDirection(const char* direction);
    int SetRelatedStateVariable(const char* name);
    int SetRetVal(bool retval)
    {
        m_retval = retval;
        return 0;
    }

    // "in" and "out" ignoring case; anything else, null included, is unknown.
    static UpnpScpdDirection String2Direction(const char* text);
    // "in", "out", "unknown"; null for other values.
    static const char* Direction2String(UpnpScpdDirection direction);

    bool IsMemoryAllocated() const { return m_complete; }

  private:
    UpnpScpdActionArgument& operator=(const UpnpScpdActionArgument&) = delete;

    char* m_name;
    char* m_direction;
    bool m_retval;
    char* m_relatedStateVariable;
    bool m_complete; // false when a copy lost a text to memory
};

#endif
