// The set-up file reader: the line reader, the container.txt record grammar with the fixed-ID
// table, the one-entry-per-line files, SystemUpdateID.txt, and the records that come from Java.
#include "SetUp.h"

#include <ctype.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <new>

#include "CapabilitiesList.h"
#include "ObjectList.h"
#include "PirlDmsConfig.h"
#include "PirlFixedContainer.h"
#include "PirlJniLog.h"
#include "PplString.h"
#include "PropertyList.h"
#include "ProtocolInfoList.h"
#include "SystemUpdateID.h"
#include "VaskUtil.h"

namespace pirldms
{

namespace
{

// Loads the media server's set-up data from five text files in one directory, and adds objects
// that arrive from Java as name/value pairs. Read opens the five files before it parses the first,
// and hands its four results over together or not at all. Records from both sources are gathered
// in a Record, which frees its properties and open resource unless an object takes them over. File
// records are also compared with a table of fixed IDs, which decides their node type and the media
// flags passed to PirlDmsConfig. Write stores only the update ID.
enum { FILE_CONTAINER, FILE_UPDATE_ID, FILE_PROTOCOL_INFO, FILE_SEARCH, FILE_SORT, FILE_COUNT };

// Indexed by the enum above, as the descriptors in Read are, so both orders must agree. The
// leading slash joins a name to the resource path, from which SetResourcePath drops a trailing
// one.
char const* const kFileNames[FILE_COUNT] = {"/container.txt", "/SystemUpdateID.txt", "/ProtocolInfoList.txt",
                                            "/SearchCapabilities.txt", "/SortCapabilities.txt"};

// An @id that gets a node type of its own, the media flag it switches on (0 for none) and the line
// logged once its object is in the list.
struct FixedRow {
    char const* id;
    _PirlNodeType type;
    int media;
    char const* log;
};

// Searched from the top, and the first matching row wins. Only the three roots carry a media flag,
// so a file with AllVideos but no VideoRoot adds nothing for video.
const FixedRow kFixedRows[] = {
    {"VideoRoot", PIRL_NODE_VIDEO_ROOT, PirlDmsConfig::VIDEO, "VideoRoot Added.\n"},
    {"MusicRoot", PIRL_NODE_MUSIC_ROOT, PirlDmsConfig::MUSIC, "MusicRoot Added.\n"},
    {"PhotoRoot", PIRL_NODE_PHOTO_ROOT, PirlDmsConfig::PHOTO, "PhotoRoot Added.\n"},
    {"VideoCalendars", static_cast<_PirlNodeType>(20), 0, "VideoCalendar Added.\n"},
    {"AllVideos", static_cast<_PirlNodeType>(24), 0, "VideoAll Added.\n"},
    {"MusicArtists", static_cast<_PirlNodeType>(5), 0, "ArtistRoot Added.\n"},
    {"MusicAlbums", static_cast<_PirlNodeType>(9), 0, "AlbumRoot Added.\n"},
    {"MusicGenres", static_cast<_PirlNodeType>(11), 0, "GenreRoot Added.\n"},
    {"AllMusicTracks", static_cast<_PirlNodeType>(19), 0, "MusicAll Added.\n"},
    {"PhotoCalendars", static_cast<_PirlNodeType>(25), 0, "PhotoCalendar Added.\n"},
    {"AllPhotos", static_cast<_PirlNodeType>(33), 0, "PhotoAll Added.\n"},
};

bool Begins(char const* text, char const* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// One line of the file at *offset, or null (end of the file, a failed read or seek, no LF in
// the next 2048 bytes, or no memory). The LF is searched only in the bytes actually read, so
// neither a full read nor a NUL inside the line makes the reader look past its buffer.
char* ReadLine(PplFd fd, int64_t* offset)
{
    char buffer[SetUp::LINE_SIZE + 1];
    memset(buffer, 0, sizeof buffer);
    int count = 0;
    if (PplFileRead(fd, buffer, SetUp::LINE_SIZE, &count) != PPL_STATUS_OK || count <= 0) {
        return nullptr;
    }
    char const* lf = static_cast<char const*>(memchr(buffer, '\n', static_cast<size_t>(count)));
    // A last line without an LF ends here too and is not returned, so the last entry of a file
    // needs its LF. Callers take null as the end of the file.
    if (lf == nullptr) {
        return nullptr;
    }
    // A read usually takes in more than one line, so the file is set back to just after the LF.
    // For "ab\r\ncd\n" at offset 0, length is 3, the offset becomes 4 and, with the CR cut off,
    // "ab" is returned.
    size_t length = static_cast<size_t>(lf - buffer);
    *offset += static_cast<int64_t>(length) + 1;
    if (PplFileSeek(fd, *offset, SEEK_SET, nullptr) != PPL_STATUS_OK) {
        return nullptr;
    }
    char* line = vaskUtilStrDup(buffer, length); // stops at a NUL inside the line
    if (line != nullptr) {
        char* cr = strchr(line, '\r');
        if (cr != nullptr) {
            *cr = '\0';
        }
    }
    return line;
}

// A record being built: its properties and its open resource, both freed unless handed on.
struct Record {
    // Owned here until CreateObject has succeeded; the code that made the object then calls
    // release().
    std::unique_ptr<PropertyList> properties;
    st_resourceNode* resource = nullptr;
    // The record's @id, kept for the fixed-title lookup and cut to 256 bytes plus the NUL.
    char id[257] = {};

    ~Record() { Reset(); }
    void Reset()
    {
        // An open resource is not part of properties yet, so it has to be freed separately.
        DropResource();
        if (properties) {
            properties->Clean();
            properties.reset();
        }
        id[0] = '\0';
    }
    void DropResource()
    {
        if (resource != nullptr) {
            PropertyList::FreeResource(resource);
            resource = nullptr;
        }
    }
    bool Open()
    {
        // Drops a record that was never closed, as when Java sends a second "{" before a "}".
        Reset();
        properties.reset(new (std::nothrow) PropertyList);
        return properties != nullptr;
    }
    // Appends the open resource; false without memory (the resource is then freed).
    bool CloseResource()
    {
        if (resource == nullptr) {
            return true;
        }
        // The member is cleared first, so after a failure the resource is freed here once and not
        // again by Reset.
        st_resourceNode* r = resource;
        resource = nullptr;
        if (properties->AddResourceNode(r) != 0) {
            PropertyList::FreeResource(r);
            return false;
        }
        return true;
    }
    // The record rules for one key/value: false when memory ran out.
    bool Apply(char const* key, char const* value, bool fixedTitles)
    {
        // Remembered for a later dc:title, so @id must come before the title for a fixed title to
        // apply. The pair is still stored as a property below.
        if (Begins(key, "@id")) {
            size_t n = strnlen(value, sizeof id - 1);
            memcpy(id, value, n);
            id[n] = '\0';
        }
        // Declared outside the block because value may point into it until the property has been
        // created.
        android::String8 title;
        // A fixed title replaces the file's own only when the lookup gives a non-empty text.
        // Records from Java pass false and keep the title they came with.
        if (fixedTitles && id[0] != '\0' && Begins(key, "dc:title")) {
            PirlFixedContainer* fixed = PirlFixedContainer::GetInstance();
            if (fixed != nullptr) {
                title = fixed->getTitle(id);
                if (title.length() > 0) {
                    value = title.string();
                }
            }
        }
        // A key without "res@" ends the open resource, so attributes must directly follow their
        // res line. With res, res@size, dc:title, the first opens a resource, the second is
        // attached to it, and the third first appends the resource to the properties and is then
        // stored itself.
        if (resource != nullptr && strstr(key, "res@") == nullptr && !CloseResource()) {
            return false;
        }
        if (strcmp(key, "res") == 0) {
            resource = properties->CreateResource(value);
            return resource != nullptr;
        }
        if (strstr(key, "res@") != nullptr) {
            if (resource == nullptr) {
                return true; // no resource to attach it to: dropped
            }
            st_property* property = properties->CreateProperty(key, value);
            if (property == nullptr) {
                return false;
            }
            if (properties->AddAttribute(resource, property) != 0) {
                PropertyList::FreeProperty(property);
                return false;
            }
            return true;
        }
        st_property* property = properties->CreateProperty(key, value);
        if (property == nullptr) {
            return false;
        }
        // An @includeDerived key goes in through AddAttribute; other keys that get this far, @id
        // among them, become property nodes.
        int rc = strstr(key, "@includeDerived") != nullptr ? properties->AddAttribute(property)
                                                           : properties->AddNode(property);
        if (rc != 0) {
            PropertyList::FreeProperty(property);
            // An attribute with no property before it is dropped; only memory is a failure.
            return strstr(key, "@includeDerived") != nullptr && properties->GetPropertyNode() == nullptr;
        }
        return true;
    }
};

// The record of container.txt as an object of the list, matched against the fixed IDs.
void AddFileRecord(ObjectList* list, Record* record, int* media)
{
    PropertyList* properties = record->properties.get();
    for (FixedRow const& row : kFixedRows) {
        // Only whether the search found something matters; its result is deleted at the end of
        // each pass.
        std::unique_ptr<PropertyList> match(properties->Search("@id", row.id, 3));
        if (!match) {
            continue;
        }
        object* obj = list->CreateObject(properties, true, nullptr, row.id, -1);
        if (obj == nullptr) {
            return; // the record frees its properties
        }
        // From here the record no longer frees the properties, because the object uses them. If
        // AddNode then fails, properties and object have to be freed by hand through the pointers
        // kept here.
        record->properties.release();
        if (list->AddNode(obj, "0", row.type) != 0) {
            properties->Clean();
            delete properties;
            delete obj;
            return;
        }
        *media |= row.media;
        PIRL_JNI_LOG(ANDROID_LOG_VERBOSE, "%s", row.log);
        return;
    }
    // None of the fixed IDs matched, so the record becomes a plain node, as records from Java do.
    object* obj = list->CreateObject(properties, true, nullptr, nullptr, -1);
    if (obj == nullptr) {
        return;
    }
    record->properties.release();
    if (list->AddNode(obj, nullptr, PIRL_NODE_PLAIN) != 0) {
        properties->Clean();
        delete properties;
        delete obj;
    }
}

// Splits a record line at its first '=' after leading white space; false without '='.
bool SplitLine(char* line, char const** key, char const** value)
{
    // Cuts the line in place, so key and value point into it and live only as long as it does. "
    // dc:title=a=b" gives the key "dc:title" and the value "a=b"; blanks before the '=' would stay
    // in the key.
    char* p = line;
    while (*p != '\0' && isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    char* eq = strchr(p, '=');
    if (eq == nullptr) {
        return false;
    }
    *eq = '\0';
    *key = p;
    *value = eq + 1;
    return true;
}

void ReadContainers(PplFd fd, ObjectList* list)
{
    int64_t offset = 0;
    // Comments and records are tracked apart, because a comment may stand inside a record without
    // ending it.
    bool comment = false;
    bool inRecord = false;
    int media = 0;
    Record record;
    for (;;) {
        std::unique_ptr<char[]> line(ReadLine(fd, &offset));
        if (!line) {
            break;
        }
        char* text = line.get();
        if (comment) {
            if (!Begins(text, "*/")) {
                continue;
            }
            comment = false;
            if (!inRecord) {
                continue;
            }
        } else if (Begins(text, "/*")) {
            comment = true;
            continue;
        }
        if (!inRecord) {
            // A brace must be the whole line, without indentation or trailing blanks. When Open
            // fails, inRecord stays false and the record's lines are passed over.
            if (strcmp(text, "{") == 0) {
                inRecord = record.Open();
            }
            continue;
        }
        if (strcmp(text, "}") == 0) {
            // A record whose last resource cannot be appended is not added. Reset then clears the
            // id and whatever was not handed over, so nothing carries into the next record.
            if (record.CloseResource()) {
                AddFileRecord(list, &record, &media);
            }
            record.Reset();
            inRecord = false;
            continue;
        }
        char const* key = nullptr;
        char const* value = nullptr;
        if (SplitLine(text, &key, &value) && !record.Apply(key, value, true)) {
            record.Reset(); // out of memory: the record is dropped
            inRecord = false;
        }
    }
    if (inRecord) {
        // Cut off by the end of the file: the properties read so far, without its open resource.
        record.DropResource();
        AddFileRecord(list, &record, &media);
    }
    // Set once, after the last record, with the flags joined; a file with none of the three roots
    // sets 0.
    PirlDmsConfig* config = PirlDmsConfig::GetInstance();
    if (config != nullptr) {
        config->setMediaConfig(media);
    }
}

unsigned int ReadUpdateId(PplFd fd)
{
    char text[101];
    int count = 0;
    // Reads one byte less than the buffer holds, to leave room for the NUL. A failed read, an
    // empty file or a text that does not convert gives 0 and does not make Read fail.
    if (PplFileRead(fd, text, 100, &count) != PPL_STATUS_OK || count < 0) {
        count = 0;
    }
    text[count] = '\0';
    uint32_t value = 0;
    if (count == 0 || PplStrToUInt32(text, &value) != PPL_STATUS_OK) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "Cannot get systemUpdateID");
        value = 0;
    }
    return value;
}

template <typename AddFn> bool ReadEntries(PplFd fd, AddFn add)
{
    int64_t offset = 0;
    for (;;) {
        // Null counts as the normal end, so only a nonzero result of add gives false. Blank lines
        // reach add as empty strings.
        std::unique_ptr<char[]> line(ReadLine(fd, &offset));
        if (!line) {
            return true;
        }
        if (add(line.get()) != 0) {
            return false;
        }
    }
}

} // namespace

SetUp::SetUp()
{
    m_resourcePath[0] = '\0';
}

void SetUp::SetResourcePath(char const* path)
{
    // A path that is too long is cut to PATH_SIZE - 1 bytes. "/data/dms/" is kept as "/data/dms",
    // and "/" becomes empty, from which FilePath makes "/container.txt".
    size_t n = path != nullptr ? strnlen(path, PATH_SIZE - 1) : 0;
    memcpy(m_resourcePath, path != nullptr ? path : "", n);
    m_resourcePath[n] = '\0';
    if (n > 0 && m_resourcePath[n - 1] == '/') {
        m_resourcePath[n - 1] = '\0';
    }
}

bool SetUp::FilePath(char const* name, char* out) const
{
    // snprintf returns the length the whole path needs, so n at or above PATH_SIZE means it was
    // cut and must not be used. out has to hold PATH_SIZE bytes.
    int n = snprintf(out, PATH_SIZE, "%s%s", m_resourcePath, name);
    return n >= 0 && n < PATH_SIZE;
}

int SetUp::Read(ObjectList** objects, SystemUpdateID** updateId, ProtocolInfoList** protocolInfo,
                CapabilitiesList** capabilities)
{
    // Once past this test the outputs are set to null, and they are filled only at the very end,
    // so a later failure leaves them null.
    if (objects == nullptr || updateId == nullptr || protocolInfo == nullptr || capabilities == nullptr) {
        return -1;
    }
    *objects = nullptr;
    *updateId = nullptr;
    *protocolInfo = nullptr;
    *capabilities = nullptr;

    PplFd fds[FILE_COUNT];
    // After a break this is the index of the file that failed and also the number of open ones: if
    // the fourth fails it is 3, and closeAll(3) closes files 0 to 2.
    int opened = 0;
    for (; opened < FILE_COUNT; ++opened) {
        char path[PATH_SIZE];
        if (!FilePath(kFileNames[opened], path) ||
            PplFileOpen(path, O_RDONLY, 0700, &fds[opened]) != PPL_STATUS_OK) {
            break;
        }
    }
    auto closeAll = [&fds](int n) {
        bool ok = true;
        for (int i = 0; i < n; ++i) {
            // The close is the left operand of &&, so the remaining files are still closed after
            // one close has failed.
            ok = PplFileClose(fds[i]) == PPL_STATUS_OK && ok;
        }
        return ok;
    };
    if (opened < FILE_COUNT) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Opening initilization data failed\n");
        closeAll(opened);
        return -1;
    }

    std::unique_ptr<ObjectList> list(new (std::nothrow) ObjectList);
    std::unique_ptr<SystemUpdateID> id;
    std::unique_ptr<ProtocolInfoList> infos(new (std::nothrow) ProtocolInfoList);
    std::unique_ptr<CapabilitiesList> caps(new (std::nothrow) CapabilitiesList);
    bool ok = list && infos && caps;
    if (ok) {
        ReadContainers(fds[FILE_CONTAINER], list.get());
        id.reset(new (std::nothrow) SystemUpdateID(ReadUpdateId(fds[FILE_UPDATE_ID])));
        // Runs in file order and stops at the first failure. ReadContainers reports none, so a
        // container record that could not be added is left out without failing the whole read.
        ok = id && ReadEntries(fds[FILE_PROTOCOL_INFO], [&](char const* l) { return infos->Add(l); }) &&
             ReadEntries(fds[FILE_SEARCH], [&](char const* l) { return caps->AddSearchCapabilities(l); }) &&
             ReadEntries(fds[FILE_SORT], [&](char const* l) { return caps->AddSortCapabilities(l); });
    }
    bool closed = closeAll(FILE_COUNT);
    // A failed close counts as a failed read: what was parsed is thrown away and the outputs stay
    // null.
    if (!ok || !closed) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR,
                      !ok ? "Reading initilization data failed\n" : "Closing initilization data failed\n");
        if (list) {
            list->Clean();
        }
        return -1;
    }
    *objects = list.release();
    *updateId = id.release();
    *protocolInfo = infos.release();
    *capabilities = caps.release();
    return 0;
}

int SetUp::Write(ObjectList const*, SystemUpdateID const* updateId, ProtocolInfoList const*,
                 CapabilitiesList const*)
{
    char path[PATH_SIZE];
    if (updateId == nullptr || !FilePath(kFileNames[FILE_UPDATE_ID], path)) {
        return 0;
    }
    PplFd fd = -1;
    // The flags empty the file on opening and do not ask for a missing one to be created. The
    // method returns 0 in every case, so its result does not tell whether the ID was saved.
    if (PplFileOpen(path, O_RDWR | O_TRUNC, 0700, &fd) != PPL_STATUS_OK) {
        return 0;
    }
    (void)updateId->Dump(&fd);
    (void)PplFileClose(fd);
    return 0;
}

// Takes the pairs in order, with "{" and "}" as names that open and close a record; pairs outside
// a record are skipped. Records completed before a failure stay in the list although the result is
// -1.
int SetUp::SetCDSObject(ObjectList* objects, android::List<_PirlContentValues*>& values)
{
    if (objects == nullptr) {
        return -1;
    }
    Record record;
    bool inRecord = false;
    for (_PirlContentValues* pair : values) {
        if (pair == nullptr) {
            continue;
        }
        char const* name = pair->mName.string();
        char const* value = pair->mValue.string();
        if (strcmp(name, "{") == 0) {
            if (!record.Open()) {
                return -1;
            }
            inRecord = true;
            continue;
        }
        if (!inRecord) {
            continue;
        }
        if (strcmp(name, "}") == 0) {
            inRecord = false;
            if (!record.CloseResource()) {
                return -1;
            }
            PropertyList* properties = record.properties.get();
            object* obj = objects->CreateObject(properties, false, nullptr, nullptr, -1);
            if (obj == nullptr) {
                return -1; // the record frees its properties; the list stays as it is
            }
            // The same handover as in AddFileRecord: from here a failed AddNode has to free
            // properties and object itself.
            record.properties.release();
            if (objects->AddNode(obj, nullptr, PIRL_NODE_PLAIN) != 0) {
                properties->Clean();
                delete properties;
                delete obj;
                return -1;
            }
            continue;
        }
        if (!record.Apply(name, value, false)) {
            return -1;
        }
    }
    return 0; // a record still open, with its resource, is freed by the record
}

} // namespace pirldms
