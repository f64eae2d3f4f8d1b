// A width-by-height value such as a picture resolution ("1920x1080"), with its separator.
#ifndef VASK_RESOLUTION_H
#define VASK_RESOLUTION_H

class VaskResolution
{
  public:
    // Status 2003 (invalid) when the separator is 0.
    VaskResolution(int width, int height, int separator);
    virtual ~VaskResolution();

    // A new value (the caller deletes it) from "<width><separator><height>"; null for a
    // missing text or separator, a separator that is absent or first, numbers that are not
    // whole ints, or no memory.
    static VaskResolution* Parse(const char* text, int separator);

    bool Contains(VaskResolution& other); // both valid and at least as wide and as high
    bool Equals(const VaskResolution& other) const;
    // Size of the text with its terminating NUL; 2004 when invalid.
    int GetSerializedLength();
    // 2004 when invalid, 2005 for a null or too small buffer.
    int Serialize(char* buffer, int size);

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetStatus() const { return m_status; }
    int GetSeparator() const { return m_separator; }

  private:
    int m_width;
    int m_height;
    int m_status;
    int m_separator;
};

#endif
