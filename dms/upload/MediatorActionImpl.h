// The application's side of the upload mediator: it completes the resource record of a
// finished upload (size and DLNA flags), deletes upload files under the contents root, and
// makes the media database's registration records.
#ifndef PIRL_MEDIATOR_ACTION_IMPL_H
#define PIRL_MEDIATOR_ACTION_IMPL_H

#include "VaskImsMediatorAction.h"

namespace pirldms
{

class MediatorActionImpl : public VaskImsMediatorAction
{
  public:
    explicit MediatorActionImpl(MsDBManager* db);
    ~MediatorActionImpl() override = default;

    // Sets "res@size" (the size text, or the stored file's size, "0" when it cannot be read)
    // and the DLNA.ORG_FLAGS value for the media kind; 0.
    int uploadSucceeded(MdbDataRegistResource* resource, unsigned char const* registId,
                        char const* contentsRoot, char const* sizeText) override;
    // Removes a regular file under the contents root; 2000 for anything else (null, a link, a
    // directory, a dot segment, a path outside the root), else 0.
    int deleteFile(char const* path) override;
    int CreateRegistDataObject(MdbDataRegistObject** object) override;
    int DestroyRegistDataObject(MdbDataRegistObject* object) override;
    int CreateRegistDataResource(MdbDataRegistResource** resource) override;
    int DestroyRegistDataResource(MdbDataRegistResource* resource) override;

    int extractVideoFrame(char const*, char const*, unsigned char const*) { return -1; }
    int createThumbnail(char const*, char const*, unsigned char const*) { return -1; }
    int createSM(char const*, char const*, unsigned char const*) { return -1; }

    // The FLAGS rewrite of uploadSucceeded on a protocolInfo field of size bytes.
    static void SetUploadFlags(unsigned char* protocolInfo, size_t size);
};

} // namespace pirldms

#endif
