// The allowedValueRange of an SCPD state variable: minimum, maximum and step as written,
// with typed readings of each.
#ifndef UPNP_SCPD_ALLOWED_VALUE_RANGE_H
#define UPNP_SCPD_ALLOWED_VALUE_RANGE_H

class UpnpScpdAllowedValueRange
{
  public:
    enum ValueType { MINIMUM = 0, MAXIMUM = 1, STEP = 2 };

    UpnpScpdAllowedValueRange();
    UpnpScpdAllowedValueRange(const UpnpScpdAllowedValueRange&) = delete;
    UpnpScpdAllowedValueRange& operator=(const UpnpScpdAllowedValueRange&) = delete;
    ~UpnpScpdAllowedValueRange();

    // Copies: 0; 7000 for null; 2002.
    int SetMinimum(const char* text) { return set(MINIMUM, text); }
    int SetMaximum(const char* text) { return set(MAXIMUM, text); }
    int SetStep(const char* text) { return set(STEP, text); }

    bool IsMinimumAvailable() const { return m_values[MINIMUM] != nullptr; }
    bool IsMaximumAvailable() const { return m_values[MAXIMUM] != nullptr; }
    bool IsStepAvailable() const { return m_values[STEP] != nullptr; }

    // The text as a whole signed or unsigned 32-bit number; 0 when it is missing or not
    // one. The two-byte forms read exactly like the four-byte ones: callers receive the
    // full value and judge its range themselves.
    int GetMinimum() const { return asInt(MINIMUM); }
    int GetMaximum() const { return asInt(MAXIMUM); }
    int GetStep() const { return asInt(STEP); }
    unsigned int GetMinimumAsUI4() const { return asUInt(MINIMUM); }
    unsigned int GetMaximumAsUI4() const { return asUInt(MAXIMUM); }
    unsigned int GetStepAsUI4() const { return asUInt(STEP); }
    int GetMinimumAsI4() const { return asInt(MINIMUM); }
    int GetMaximumAsI4() const { return asInt(MAXIMUM); }
    int GetStepAsI4() const { return asInt(STEP); }
    unsigned int GetMinimumAsUI2() const { return asUInt(MINIMUM); }
    unsigned int GetMaximumAsUI2() const { return asUInt(MAXIMUM); }
    unsigned int GetStepAsUI2() const { return asUInt(STEP); }
    int GetMinimumAsI2() const { return asInt(MINIMUM); }
    int GetMaximumAsI2() const { return asInt(MAXIMUM); }
    int GetStepAsI2() const { return asInt(STEP); }

    void Print() const {}

  private:
    int set(ValueType type, const char* text);
    int asInt(ValueType type) const;
    unsigned int asUInt(ValueType type) const;

    char* m_values[3]; // owned, indexed by ValueType
};

#endif
