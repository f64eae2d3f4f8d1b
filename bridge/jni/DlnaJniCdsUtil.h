// Small views of DIDL-Lite objects for the bridge: the class tests and the debug dumps of a
// parsed result (written only while the log switch is on).
#ifndef DLNA_JNI_CDS_UTIL_H
#define DLNA_JNI_CDS_UTIL_H

class UpnpCdsObject;
class UpnpCdsProperty;
class UpnpCdsResult;

// True when the first upnp:class of the object begins with "object.container" / "object.item".
bool IsContainer(const UpnpCdsObject* object);
bool IsItem(const UpnpCdsObject* object);

void PrintCdsResult(const UpnpCdsResult* result);
void PrintCdsObject(const UpnpCdsObject* object);
void PrintCdsProperty(const UpnpCdsProperty* property);

#endif
