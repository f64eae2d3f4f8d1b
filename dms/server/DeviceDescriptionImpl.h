// The media server's device description: "MediaServer.xml" from the document root, kept in
// memory, with the friendly name and the UDN written into its first elements of those names.
#ifndef DEVICE_DESCRIPTION_IMPL_H
#define DEVICE_DESCRIPTION_IMPL_H

#include "VaskImsDeviceDescription.h"

// The device stack serves the description from GetBuffer's text without copying it; the
// launcher finishes and deletes the device before it edits the description, so an edit may
// free the text it replaces. Nothing else may edit it while a device runs.
class DeviceDescriptionImpl : public VaskImsDeviceDescription
{
  public:
    DeviceDescriptionImpl();
    ~DeviceDescriptionImpl() override;

    // Reads document root + file path (at most 1 MiB); 0, or 2002 when it cannot be read.
    int Init() override;
    void GetBuffer(const char** buffer) const override;
    // Null reloads the file (its result); "" gives 2000; else the escaped name. 0, 2000, 2002.
    int ModifyFriendlyName(const char* name) override;
    // The process-wide UDN format with value in its first "%s" (every other '%' literal),
    // escaped; the result is also the process-wide UDN. 0, 2000, 2002.
    int ModifyUDN(const char* value) override;
    const char* GetFilePath() override { return "/MediaServer.xml"; }
    // The document root taken at Init (null when unset).
    const char* GetDocumentRoot() override { return m_documentRoot; }

    // Replaces the text between the first startTag and the first endTag after it by text
    // (inserted as it stands). 0; 2000 without either tag (no change); 2002.
    int modifyString(const char* text, const char* startTag, const char* endTag);

    DeviceDescriptionImpl(const DeviceDescriptionImpl&) = delete;
    DeviceDescriptionImpl& operator=(const DeviceDescriptionImpl&) = delete;

  private:
    int modifyEscaped(const char* text, const char* startTag, const char* endTag);

    char* m_description;  // owned, null before Init
    char* m_documentRoot; // owned copy
};

#endif
