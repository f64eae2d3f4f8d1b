// UpnpCpUpdateObjectAction: binds "UpdateObject" and converts its arguments through the action frame.
#include "UpnpCpUpdateObjectAction.h"

// Sends an object's current tag values along with their replacements. Both lists have the same
// type, so swapping them compiles but reverses the meaning of the update.
UpnpCpUpdateObjectAction::UpnpCpUpdateObjectAction(UpnpCpService* service, const char* objectId,
                                                   const UpnpCdsTagValueList& currentTagValue,
                                                   const UpnpCdsTagValueList& newTagValue)
    : UpnpCpAvAction("UpdateObject", service)
{
    setInArgs(in("ObjectID", objectId), in("CurrentTagValue", currentTagValue),
              in("NewTagValue", newTagValue));
}

int UpnpCpUpdateObjectAction::storeOutArgs()
{
    // No member receives reply data here.
    return 0;
}
