// The vendor-service registry and Fesca's checks and conversions, without a network: the
// action table refuses before anything is sent, so no service is needed for those cases.
#include <string.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "DlnaJniLastError.h"
#include "PirlTestJvm.h"
#include "UpnpStatus.h"
#include "VaskCsvString.h"
#include "dlnadmcFesca.h"
#include "dlnadmcGenericService.h"

namespace
{

// Checks how services are found by type, which calls Fesca refuses and how it converts lists and
// numbers. A service enters a process-wide registry when constructed and leaves it when destroyed,
// so the tests hold theirs in smart pointers and leave the registry as they found it. Refused
// calls are judged by the return value, the untouched output count and the last error that Java
// would see.
const char kFesca[] = "urn:schemas-tavo-com:service:Fesca";

// Constructing one takes a slot in the registry and destroying it frees the slot. Only the pointer
// to the type is kept, so the text must outlive the object; the tests pass literals.
class NamedService : public dlnadmcGenericService
{
  public:
    explicit NamedService(const char* type) : m_type(type) {}
    const char* GetServiceType() override { return m_type; }
    int CallSoapAction(const char*, UpnpCpService*, const char*, const char**, int, char**, int*) override
    {
        return 0;
    }

  private:
    const char* m_type;
};

// Reads the error through the same native function Java calls. The characters are copied into the
// string before they are released, and a null message becomes "<null>" so that a comparison can
// show it.
std::string LastMessage(JNIEnv* env)
{
    jstring s = Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetLastErrorMsg(env, nullptr, nullptr);
    if (s == nullptr) {
        return "<null>";
    }
    const char* chars = env->GetStringUTFChars(s, nullptr);
    std::string text(chars);
    env->ReleaseStringUTFChars(s, chars);
    env->DeleteLocalRef(s);
    return text;
}

TEST(dlnadmcGenericServiceTest, RegistryByExactTypeFiveSlotsInOrder)
{
    dlnadmcGenericService* fesca = dlnadmcGenericService::GetInstance(kFesca);
    ASSERT_NE(fesca, nullptr); // registered during static initialisation
    EXPECT_STREQ(fesca->GetServiceType(), kFesca);
    // The comparison is exact: neither a version suffix nor a different case is accepted.
    EXPECT_EQ(dlnadmcGenericService::GetInstance("urn:schemas-tavo-com:service:Fesca:1"), nullptr);
    EXPECT_EQ(dlnadmcGenericService::GetInstance("urn:schemas-tavo-com:service:fesca"), nullptr);
    EXPECT_EQ(dlnadmcGenericService::GetInstance(nullptr), nullptr);

    // Fesca already holds one of the five slots, so a to d fill the rest. They are constructed
    // from left to right, which fixes their order in the registry.
    std::unique_ptr<NamedService> a(new NamedService("t:a")), b(new NamedService("t:b")),
        c(new NamedService("t:c")), d(new NamedService("t:d"));
    std::unique_ptr<NamedService> sixth(new NamedService("t:e"));
    EXPECT_EQ(dlnadmcGenericService::GetInstance("t:d"), d.get());
    EXPECT_EQ(dlnadmcGenericService::GetInstance("t:e"), nullptr); // the sixth stays unregistered
    // A removal moves the later entries forward: a new service fits, the others stay found.
    b.reset();
    // Without b the order is Fesca, a, c, d, and the new service takes the fifth place. It shares
    // its type with a, which stands earlier and is therefore the one found until it is removed.
    std::unique_ptr<NamedService> late(new NamedService("t:a"));
    EXPECT_EQ(dlnadmcGenericService::GetInstance("t:b"), nullptr);
    EXPECT_EQ(dlnadmcGenericService::GetInstance("t:c"), c.get());
    EXPECT_EQ(dlnadmcGenericService::GetInstance("t:a"), a.get()); // the first of equal types
    a.reset();
    EXPECT_EQ(dlnadmcGenericService::GetInstance("t:a"), late.get());
    EXPECT_EQ(dlnadmcGenericService::GetInstance(kFesca), fesca);
}

TEST(dlnadmcGenericServiceTest, FescaRefusesNamesAndCountsBeforeSending)
{
    JNIEnv* env = PirlTestJvm::Env(PIRL_TEST_JAVA_CLASSPATH);
    ASSERT_NE(env, nullptr);
    dlnadmcGenericService* fesca = dlnadmcGenericService::GetInstance(kFesca);
    ASSERT_NE(fesca, nullptr);
    struct Case {
        const char* action;
        int inCount;
    };
    // X_Start is refused with one argument and with three. Wrong case and a trailing space show
    // that action names must match exactly, and an empty or null name is refused like an unknown
    // one.
    const Case cases[] = {
        {"X_Start", 1}, {"X_Start", 3}, {"X_GetState", 1}, {"x_getdeviceinfo", 0}, {"X_GetDeviceInfo ", 0},
        {"X_Abort", 0}, {"X_Entry", 1}, {"", 0},           {nullptr, 0},
    };
    // Three entries, so that even the largest count passed stays within the array.
    const char* in[3] = {"1", "uuid:a", "x"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action != nullptr ? c.action : "<null>");
        // Cleared for each case, so an error left by the case before cannot satisfy the checks
        // below.
        DlnaJni_SetError(0, nullptr, nullptr);
        char* out[DLNADMC_MAX_ARGS] = {};
        // An arbitrary value that must still be there afterwards: a refused call leaves the output
        // count alone.
        int outCount = 77;
        // The service pointer is null, which works only because name and count are checked before
        // the service is used.
        EXPECT_EQ(fesca->CallSoapAction("uuid:d", nullptr, c.action, in, c.inCount, out, &outCount),
                  UPNP_ERR_INVALID);
        EXPECT_EQ(outCount, 77);
        EXPECT_EQ(Java_com_tavo_pirl_dlna_DlnaJni_dlnaGetLastError(env, nullptr, nullptr), -1);
        EXPECT_EQ(LastMessage(env), "internal error");
    }
}

TEST(dlnadmcGenericServiceTest, ListenerListsAndNumbers)
{
    struct ListCase {
        const char* wire; // parsed, then serialised again
        const char* expected;
    };
    // 5 + 64 = 69 characters as parsed. On the wire each backslash is doubled, giving 5 + 128 =
    // 133, so the output buffer must be sized by the escaped length.
    const std::string longElement = "uuid:" + std::string(64, '\\');
    const std::string longWire = "uuid:" + std::string(128, '\\') + ",uuid:b";
    const ListCase lists[] = {
        {"uuid:a\\,1,uuid:b\\\\2", "uuid:a\\,1,uuid:b\\\\2"},
        {"uuid:a,uuid:b,uuid:c", "uuid:a,uuid:b,uuid:c"},
        {longWire.c_str(), longWire.c_str()}, // 133 characters escaped: more than 69 per element
    };
    for (const ListCase& c : lists) {
        SCOPED_TRACE(c.wire);
        VaskCsvString list(c.wire);
        ASSERT_EQ(list.GetStatus(), 0);
        // The text comes from new[] and belongs to the caller, hence the array form of the smart
        // pointer.
        std::unique_ptr<char[]> text(dlnadmcFesca::UdnListToString(&list));
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text.get(), c.expected);
    }
    // A list without elements gives an empty string and not null, so callers get a string to send
    // in either case.
    VaskCsvString empty(0);
    std::unique_ptr<char[]> none(dlnadmcFesca::UdnListToString(&empty));
    ASSERT_NE(none, nullptr);
    EXPECT_STREQ(none.get(), "");

    struct IdCase {
        const char* text;
        uint32_t id;
    };
    // Ids are unsigned 32-bit values and larger numbers wrap: 4294967296 is 2^32 and gives 0, and
    // -1 gives 4294967295. Leading blanks are skipped, reading stops at the first character that
    // is not a digit, and text without digits gives 0, as null does.
    const IdCase ids[] = {
        {"3000000000", 3000000000u},
        {"4294967295", 4294967295u},
        {"4294967296", 0u},
        {"99999999999999999999", 1661992959u}, // modulo 2^32, never undefined
        {"abc", 0u},
        {"", 0u},
        {nullptr, 0u},
        {" 12x", 12u},
        {"-1", 4294967295u},
        {"+7", 7u},
    };
    for (const IdCase& c : ids) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "<null>");
        EXPECT_EQ(dlnadmcFesca::ParseSessionId(c.text), c.id);
    }
    // Above the signed range: printed as a signed 32-bit number, this id would read -1294967296.
    std::unique_ptr<char[]> u(dlnadmcFesca::ToUnsignedString(3000000000u));
    EXPECT_STREQ(u.get(), "3000000000");
    std::unique_ptr<char[]> d(dlnadmcGenericService::ToString(-5));
    EXPECT_STREQ(d.get(), "-5");
}

} // namespace
