// The mediator's application side: the DLNA flags and size of a finished upload, file
// removal confined to the contents root, the record makers and the factory's parts.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "MdbDataCdsObjectImpl.h"
#include "MdbDataRegistObjectImpl.h"
#include "MdbDataRegistResourceImpl.h"
#include "MediatorActionImpl.h"
#include "MediatorFactoryImpl.h"
#include "PirlDmsBaseDir.h"

using namespace pirldms;

namespace
{

// This stops right after "DLNA.ORG_FLAGS=", so a test can append a 32-digit flag string to form a
// whole protocolInfo.
const char kMp3Flags[] = "http-get:*:audio/mpeg:DLNA.ORG_PN=MP3;DLNA.ORG_OP=01;DLNA.ORG_FLAGS=";
const char kUploadFlags[] = "00100000000000000000000000000000";

// Takes the contents root from the test instead of from the factory, which is null here. Only
// GetContentsRoot is replaced, so the code under test is still that of MediatorActionImpl.
class RootedAction : public MediatorActionImpl
{
  public:
    explicit RootedAction(std::string root) : MediatorActionImpl(nullptr), m_root(std::move(root)) {}
    // The pointer refers to m_root's own buffer, so it holds only while this object lives and
    // m_root is left unchanged.
    const char* GetContentsRoot() override { return m_root.c_str(); }
    std::string m_root;
};

// A unique directory for one test, removed with whatever is still in it when the object goes out
// of scope, also after a failed ASSERT.
struct TempDir {
    std::string path;
    TempDir()
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/pirl-dms-mediator-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir()
    {
        // rm does not follow symbolic links inside the tree, so a link left by a test goes away
        // without touching its target.
        std::string command = "rm -rf '" + path + "'";
        (void)system(command.c_str());
    }
};

TEST(MediatorActionImpl, FlagsOfAFinishedUpload)
{
    RootedAction action("/tmp");
    struct Case {
        std::string in, out;
    };
    // For audio and video the second digit goes from 0 to 1, so "0010..." becomes "0110...". For
    // an image the third digit goes from 1 to 9, giving "0090...". The last two rows have no
    // DLNA.ORG_FLAGS and must come back unchanged.
    const Case cases[] = {
        {std::string(kMp3Flags) + kUploadFlags, std::string(kMp3Flags) + "01100000000000000000000000000000"},
        {std::string("http-get:*:video/mpeg:DLNA.ORG_PN=MPEG_PS_NTSC;DLNA.ORG_FLAGS=") + kUploadFlags,
         "http-get:*:video/mpeg:DLNA.ORG_PN=MPEG_PS_NTSC;DLNA.ORG_FLAGS=01100000000000000000000000000000"},
        {std::string("http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_LRG;DLNA.ORG_FLAGS=") + kUploadFlags,
         "http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_LRG;DLNA.ORG_FLAGS=00900000000000000000000000000000"},
        {"http-get:*:audio/mpeg:DLNA.ORG_OP=01;", "http-get:*:audio/mpeg:DLNA.ORG_OP=01;"},
        {"http-get:*:audio/L16:*", "http-get:*:audio/L16:*"},
    };
    for (const Case& c : cases) {
        MdbDataRegistResourceImpl resource;
        pirlSetField(resource.m_protocolInfo, c.in.c_str());
        // The size text "5" is supplied, so the outcome does not depend on a stored file; the
        // record has no m_value here.
        EXPECT_EQ(action.uploadSucceeded(&resource, nullptr, "/tmp", "5"), 0);
        EXPECT_EQ(pirlField(resource.m_protocolInfo), c.out);
    }
    // The flags never run past the field.
    MdbDataRegistResourceImpl full;
    // The text is 24 + 220 + 17 = 261 characters and ends in a single flag digit. The check below
    // expects the field to be filled up to its terminator and no further.
    std::string nearlyFull = "http-get:*:audio/mpeg:x=" + std::string(220, 'a') + ";DLNA.ORG_FLAGS=0";
    pirlSetField(full.m_protocolInfo, nearlyFull.c_str());
    action.uploadSucceeded(&full, nullptr, "/tmp", "5");
    EXPECT_EQ(strlen(pirlField(full.m_protocolInfo)), sizeof full.m_protocolInfo - 1);
}

TEST(MediatorActionImpl, SizeOfAFinishedUpload)
{
    TempDir dir;
    // Five bytes, which is where the "5" in the stored-file case comes from.
    PirlWriteFile(dir.path + "/up.mp3", "12345");
    RootedAction action(dir.path);
    struct Case {
        const char* name;
        const char* value; // the record's "res"
        const char* sizeText;
        std::string root;
        const char* size;
    };
    // This root has 1021 characters, 1028 once "/up.mp3" is added. The expected size is "0", not
    // the size of whatever a shortened path might name.
    const std::string longRoot = "/" + std::string(1020, 'r');
    // A given text wins over the file: "777" is kept although the file has 5 bytes. The 21-digit
    // text keeps its first 16 digits. With no text, the size comes from root plus value, and a
    // file that cannot be found counts as "0" while the call still returns 0.
    const Case cases[] = {
        {"a given size text", "/up.mp3", "777", dir.path, "777"},
        {"a size text cut to the field", "/up.mp3", "123456789012345678901", dir.path, "1234567890123456"},
        {"the stored file's size", "/up.mp3", nullptr, dir.path, "5"},
        {"a missing file", "/none.mp3", nullptr, dir.path, "0"},
        {"a path that would be cut", "/up.mp3", nullptr, longRoot, "0"},
    };
    for (const Case& c : cases) {
        MdbDataRegistResourceImpl resource;
        pirlSetField(resource.m_value, c.value);
        // Without a DLNA.ORG_FLAGS part the flag rewriting has nothing to change, so only the size
        // is under test.
        pirlSetField(resource.m_protocolInfo, "http-get:*:audio/mpeg:*");
        EXPECT_EQ(action.uploadSucceeded(&resource, nullptr, c.root.c_str(), c.sizeText), 0) << c.name;
        EXPECT_STREQ(pirlField(resource.m_size), c.size) << c.name;
    }
}

TEST(MediatorActionImpl, DeleteFileStaysUnderTheRoot)
{
    TempDir root;
    TempDir outside;
    mkdir((root.path + "/sub").c_str(), 0700);
    PirlWriteFile(root.path + "/sub/a.mp3", "a");
    PirlWriteFile(root.path + "/b.mp3", "b");
    PirlWriteFile(outside.path + "/target", "t");
    // An ASSERT, because without the link the symbolic link case would be refused merely for a
    // missing file.
    ASSERT_EQ(symlink((outside.path + "/target").c_str(), (root.path + "/link").c_str()), 0);
    RootedAction action(root.path + "/"); // a trailing '/' on the root is accepted
    struct Case {
        const char* name;
        std::string path;
        int rc;
        std::string gone; // the file removed, for rc 0
    };
    // The sibling row adds "x/file" directly to the root's name, so it shares the root's
    // characters but not its directory; comparing plain prefixes would accept it.
    const Case cases[] = {
        {"a regular file under the root", root.path + "/sub/a.mp3", 0, root.path + "/sub/a.mp3"},
        {"doubled slashes", root.path + "//b.mp3", 0, root.path + "/b.mp3"},
        {"outside the root", outside.path + "/target", 2000, ""},
        {"a symbolic link", root.path + "/link", 2000, ""},
        {"a directory", root.path + "/sub", 2000, ""},
        {"a .. segment", root.path + "/sub/../b.mp3", 2000, ""},
        {"a . segment", root.path + "/./sub", 2000, ""},
        {"the root itself", root.path, 2000, ""},
        {"a sibling with the root as prefix", root.path + "x/file", 2000, ""},
        {"relative", "sub/a.mp3", 2000, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(action.deleteFile(c.path.c_str()), c.rc) << c.name;
        if (c.rc == 0) {
            EXPECT_NE(access(c.gone.c_str(), F_OK), 0) << c.name;
        }
    }
    EXPECT_EQ(action.deleteFile(nullptr), 2000);
    EXPECT_EQ(PirlReadFile(outside.path + "/target"), "t"); // the link's target is intact
    // access follows links, so a result of 0 shows that both the link and its target are still
    // there.
    EXPECT_EQ(access((root.path + "/link").c_str(), F_OK), 0);

    // With an empty root: any absolute path without dot segments.
    PirlWriteFile(outside.path + "/c", "c");
    RootedAction anywhere("");
    // substr(5) drops "/tmp/", so the path climbs out of the directory and back in to the existing
    // file c. It is refused for its ".." alone, as the next call deletes the same file by its
    // direct path.
    EXPECT_EQ(anywhere.deleteFile((outside.path + "/../" + outside.path.substr(5) + "/c").c_str()), 2000);
    EXPECT_EQ(anywhere.deleteFile((outside.path + "/c").c_str()), 0);
    EXPECT_NE(access((outside.path + "/c").c_str(), F_OK), 0);
}

TEST(MediatorActionImpl, RecordsAndFactory)
{
    MediatorActionImpl action(nullptr);
    MdbDataRegistObject* object = nullptr;
    MdbDataRegistResource* resource = nullptr;
    ASSERT_EQ(action.CreateRegistDataObject(&object), 0);
    ASSERT_EQ(action.CreateRegistDataResource(&resource), 0);
    // The makers hand out base class pointers; the casts check which concrete records are behind
    // them.
    EXPECT_NE(dynamic_cast<MdbDataRegistObjectImpl*>(object), nullptr);
    EXPECT_NE(dynamic_cast<MdbDataRegistResourceImpl*>(resource), nullptr);
    EXPECT_EQ(object->m_objectId[0], '\0');
    EXPECT_EQ(action.DestroyRegistDataObject(object), 0);
    EXPECT_EQ(action.DestroyRegistDataResource(resource), 0);
    // Destroying a null record counts as success, so a caller need not test for it first.
    EXPECT_EQ(action.DestroyRegistDataObject(nullptr), 0);
    EXPECT_EQ(action.extractVideoFrame(nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(action.createThumbnail(nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(action.createSM(nullptr, nullptr, nullptr), -1);

    MediatorFactoryImpl factory(nullptr);
    ASSERT_EQ(factory.Initialize(), 0);
    EXPECT_NE(factory.GetClient(), nullptr);
    EXPECT_NE(factory.GetServerLauncher(), nullptr);
    EXPECT_NE(factory.GetAction(), nullptr);
    EXPECT_EQ(factory.GetMaxNumOfUploadingList(), 10u);
    EXPECT_EQ(factory.Finalize(), 0);
    // Finalize drops the parts that Initialize made available, and a second Finalize still returns
    // 0.
    EXPECT_EQ(factory.GetAction(), nullptr);
    EXPECT_EQ(factory.Finalize(), 0);
}

} // namespace
