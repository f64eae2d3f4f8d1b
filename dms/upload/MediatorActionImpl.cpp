// The mediator action of the media-server application: upload completion, file removal
// confined to the contents root, and the registration record makers.
#include "MediatorActionImpl.h"

#include <stdio.h>
#include <string.h>

#include <new>
#include <string>

#include "MdbDataCdsObjectImpl.h"
#include "MdbDataRegistObjectImpl.h"
#include "MdbDataRegistResourceImpl.h"
#include "PirlJniLog.h"
#include "PplFile.h"
#include "VaskStatus.h"

namespace pirldms
{

namespace
{

// Finishes an upload by storing its size and flags, removes files below the contents root, and
// makes and frees registration records. uploadSucceeded takes the size from the caller's text or
// reads it from the file, then lets SetUploadFlags edit the resource's protocolInfo in place.
// deleteFile passes both its path and the root through Normalise before comparing them, since a
// plain text comparison holds only between paths of one form.
char const kStreamingFlags[] = "01100000000000000000000000000000";   // streaming, DLNA 1.5
char const kInteractiveFlags[] = "00900000000000000000000000000000"; // interactive, DLNA 1.5

// The path with repeated '/' collapsed and no trailing '/'; false for a relative path or one
// with a "." or ".." segment.
bool Normalise(char const* path, std::string* out)
{
    // On false, out may still hold the segments read before the refused one, so callers go by the
    // result alone.
    out->clear();
    if (path == nullptr || path[0] != '/') {
        return false;
    }
    char const* p = path;
    while (*p != '\0') {
        while (*p == '/') {
            ++p;
        }
        char const* end = strchr(p, '/');
        size_t n = end != nullptr ? static_cast<size_t>(end - p) : strlen(p);
        if (n == 0) {
            break;
        }
        // Dot segments are refused, not resolved; names such as ..a or ... are ordinary segments
        // and pass.
        if ((n == 1 && p[0] == '.') || (n == 2 && p[0] == '.' && p[1] == '.')) {
            return false;
        }
        // Each segment brings its own leading slash: //a///b/ becomes /a/b, and a lone / becomes
        // the empty string.
        out->push_back('/');
        out->append(p, n);
        p += n;
    }
    return true;
}

} // namespace

MediatorActionImpl::MediatorActionImpl(MsDBManager* db)
{
    SetDb(db);
}

void MediatorActionImpl::SetUploadFlags(unsigned char* protocolInfo, size_t size)
{
    char* text = reinterpret_cast<char*>(protocolInfo);
    if (text == nullptr || size == 0) {
        return;
    }
    text[size - 1] = '\0';
    // Video and audio over http-get take the streaming flags; other types, images among them, take
    // the interactive ones.
    char const* flags =
        strstr(text, "http-get:*:video/") != nullptr || strstr(text, "http-get:*:audio/") != nullptr
            ? kStreamingFlags
            : kInteractiveFlags;
    char* at = strstr(text, "DLNA.ORG_FLAGS=");
    // Replaces an existing value but does not add the parameter.
    if (at == nullptr) {
        return;
    }
    at += strlen("DLNA.ORG_FLAGS=");
    // Room stops short of the last byte, so the terminator written after the copy stays inside the
    // field; text behind the old value is dropped.
    size_t room = size - 1 - static_cast<size_t>(at - text);
    size_t n = strlen(flags) < room ? strlen(flags) : room;
    memcpy(at, flags, n);
    at[n] = '\0';
}

int MediatorActionImpl::uploadSucceeded(MdbDataRegistResource* resource, unsigned char const*,
                                        char const* contentsRoot, char const* sizeText)
{
    if (resource == nullptr) {
        return 0;
    }
    MdbDataRegistResourceImpl* impl = dynamic_cast<MdbDataRegistResourceImpl*>(resource);
    if (impl != nullptr) {
        // A size given by the caller is stored as it is, and the file is not looked at.
        if (sizeText != nullptr) {
            pirlSetField(impl->m_size, sizeText);
        } else {
            char path[1024];
            int n = snprintf(path, sizeof path, "%s%s", contentsRoot != nullptr ? contentsRoot : "",
                             pirlField(resource->m_value));
            // Stays 0 when the path or the status calls fail, so the upload is still recorded,
            // with size 0.
            int64_t size = 0;
            PplFileStatus status;
            // A path that would be cut names another file: its size is not read.
            if (n < 0 || n >= static_cast<int>(sizeof path) ||
                PplFileGetStatus(path, &status) != PPL_STATUS_OK ||
                PplFileGetSize(&status, &size) != PPL_STATUS_OK) {
                size = 0;
            }
            // The longest 64-bit value takes 20 characters with its sign, so 24 bytes hold it and
            // the terminator.
            char text[24];
            snprintf(text, sizeof text, "%lld", static_cast<long long>(size));
            pirlSetField(impl->m_size, text);
        }
    }
    SetUploadFlags(resource->m_protocolInfo, sizeof resource->m_protocolInfo);
    return 0;
}

int MediatorActionImpl::deleteFile(char const* path)
{
    if (path == nullptr) {
        return VASK_ERR_FAILURE;
    }
    std::string file;
    std::string root;
    char const* contentsRoot = GetContentsRoot();
    bool ok = Normalise(path, &file);
    if (ok && contentsRoot != nullptr && contentsRoot[0] != '\0') {
        // The slash after the root makes this a match on whole segments: with root /data/media,
        // /data/media/a.jpg passes and /data/media2/a.jpg does not. The size test refuses the root
        // itself and keeps the index in range.
        ok = Normalise(contentsRoot, &root) && file.size() > root.size() &&
             file.compare(0, root.size(), root) == 0 && file[root.size()] == '/';
    }
    PplFileStatus status;
    if (ok) {
        // A directory, or a path whose status cannot be read, is refused here.
        ok = PplFileGetLinkStatus(file.c_str(), &status) == PPL_STATUS_OK && PplFileIsRegular(&status);
    }
    if (!ok) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "deleteFile: refused %s", path);
        return VASK_ERR_FAILURE;
    }
    (void)PplFileRemove(file.c_str()); // a failed removal is not reported
    return 0;
}

int MediatorActionImpl::CreateRegistDataObject(MdbDataRegistObject** object)
{
    if (object == nullptr) {
        return VASK_ERR_FAILURE;
    }
    *object = new (std::nothrow) MdbDataRegistObjectImpl;
    // The nothrow new gives null instead of throwing, which becomes the failure code. On success
    // the caller owns the record until DestroyRegistDataObject.
    return *object != nullptr ? 0 : VASK_ERR_FAILURE;
}

int MediatorActionImpl::DestroyRegistDataObject(MdbDataRegistObject* object)
{
    delete object;
    return 0;
}

int MediatorActionImpl::CreateRegistDataResource(MdbDataRegistResource** resource)
{
    if (resource == nullptr) {
        return VASK_ERR_FAILURE;
    }
    *resource = new (std::nothrow) MdbDataRegistResourceImpl;
    return *resource != nullptr ? 0 : VASK_ERR_FAILURE;
}

int MediatorActionImpl::DestroyRegistDataResource(MdbDataRegistResource* resource)
{
    // Takes back what CreateRegistDataResource made; null is allowed, as delete ignores it.
    delete resource;
    return 0;
}

} // namespace pirldms
