// The application's CreateObject checks: where an upload goes, which item classes, durations,
// dates and protocolInfo values are accepted, and how the DLNA parameters of the protocolInfo
// are rewritten before the object is registered with the media database.
#ifndef PIRL_CDS_CREATE_OBJECT_IMPL_H
#define PIRL_CDS_CREATE_OBJECT_IMPL_H

#include "VaskImsCdsCreateObject.h"

namespace pirldms
{

// True when text is not null, its length lies within the bounds, every byte is a decimal digit
// and its value lies within the two values.
bool isDigit(char const* text, int minLength, int maxLength, long minValue, long maxValue);

class CdsCreateObjectImpl : public VaskImsCdsCreateObject
{
  public:
    enum { CLASS_COUNT = 6 };
    static char const* const m_aValidClass[CLASS_COUNT];

    CdsCreateObjectImpl(VaskImsCdsActionFactory* factory, MsDBManager* db)
        : VaskImsCdsCreateObject(factory, db)
    {
    }
    ~CdsCreateObjectImpl() override = default;

    // "/dlna/upload/" + M, V, I or C + seconds + microseconds of the tick clock; 0.
    int GetUploadingPath(char const* upnpClass, int size, char* path) override;
    // The database's records (MdbDataRegistObjectImpl, MdbDataRegistResourceImpl); 0 or 2002.
    int CreateRegistObject(MdbDataRegistObject** object, MdbDataRegistResource** resource) override;
    void DestroyRegistObject(MdbDataRegistObject* object, MdbDataRegistResource* resource) override;
    // The checks and record filling; 0 or 712.
    int SetOptionalProperties(char const* containerId, UpnpCdsObject const* object,
                              MdbDataRegistObject* registObject,
                              MdbDataRegistResource* registResource) override;

    static bool isValidClass(char const* upnpClass);
    // A new copy of the class cut at its last '.'; null when there is none (delete[]).
    static char* getParentClass(char const* upnpClass);
    // Stores the class (or the nearest accepted class above it) in the record; 0 or 2000.
    static int setValidClass(char const* upnpClass, MdbDataRegistObject* registObject);
    static bool isImageMediaClass(char const* upnpClass);
    static bool isPnExist(char const* protocolInfo, char const* profile);
    // H+:MM:SS with an optional .FFF (hours 0 to 99999).
    static bool isValidDuration(char const* duration);

    // The protocolInfo edits, on the record's 257-byte field. setPInfoOpParam gives 712 when
    // the result would not fit; the others cut.
    static void omitPInfoParam(MdbDataRegistResource* resource, char const* name);
    static void omitPInfoOtherParam(MdbDataRegistResource* resource);
    static void setPInfoFlagsParam(char const* flags, MdbDataRegistResource* resource);
    static int setPInfoOpParam(char const* op, MdbDataRegistResource* resource);
};

} // namespace pirldms

#endif
