// Typed argument access through the converter: the text forms each setter stores, the
// conversions of the getters, unset and unknown arguments, and the CSV buffer limit.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "UpnpArgumentsConverter.h"
#include "UpnpCsvString.h"
#include "UpnpCsvUI4.h"
#include "UpnpDateTime.h"
#include "UpnpDuration.h"
#include "UpnpStatus.h"
#include "UpnpTimeZone.h"
#include "VaskCsvString.h"

namespace
{

// The tests below use A for setters, B for scalar getters and C for objects; "Z" is left out so
// that it can stand for an unknown argument.
const char* const kNames[] = {"A", "B", "C"};

class Impl : public upnpActionImpl
{
  public:
    explicit Impl(const UpnpScpdAction* scpd) : upnpActionImpl(scpd) {}
    int Send() override { return 0; }
};

class Action : public UpnpAction
{
  public:
    // The base constructor runs first, so impl can be built on the SCPD copy the facade holds.
    explicit Action(const UpnpScpdAction* scpd) : UpnpAction(scpd), impl(getScpdAction()) {}
    upnpActionImpl* getImpl(int*) override { return &impl; }
    Impl impl;
};

// Each test gets its own action and so its own values, while the SCPD is shared. Keep action
// declared above converter: members are built in that order, and the converter receives the
// address of action.
struct Fixture {
    Fixture() : action(&MakeScpd()), converter(&action) {}
    static const UpnpScpdAction& MakeScpd()
    {
        static UpnpScpdAction scpd;
        // The static object outlives the call, so it is filled on the first one only. Without this
        // check a second Fixture would append A, B and C again and leave six arguments.
        if (scpd.GetArgumentCount() == 0) {
            for (const char* name : kNames) {
                UpnpScpdActionArgument* argument = new UpnpScpdActionArgument();
                argument->SetName(name);
                argument->SetDirection("in");
                scpd.AddArgument(argument);
            }
        }
        return scpd;
    }
    // Reads through the action, bypassing the converter's getters, so setters are checked against
    // the stored text. The result code is ignored: text starts null, and an unset value shows as
    // "(unset)".
    std::string Text(const char* name)
    {
        const char* text = nullptr;
        action.GetConstValue(name, &text);
        return text ? text : "(unset)";
    }
    Action action;
    UpnpArgumentsConverter converter;
};

} // namespace

TEST(UpnpArgumentsConverter, SettersStoreTheTextForms)
{
    Fixture f;
    struct Case {
        const char* what;
        std::function<int(UpnpArgumentsConverter&)> set;
        const char* text;
    };
    // The literal's type selects the overload, so the suffixes matter. 4294967296ul * 3 + 7 is
    // 12884901895; cut to 32 bits it would be stored as 7. The minimum values are written as a
    // subtraction because their magnitude does not fit the signed type. "x<y" is stored raw, as
    // the converter does no XML escaping, and a CSV list keeps the backslash before its escaped
    // comma.
    const Case cases[] = {
        {"u32", [](UpnpArgumentsConverter& c) { return c.SetValue("A", 4294967295u); }, "4294967295"},
        {"i32", [](UpnpArgumentsConverter& c) { return c.SetValue("A", -2147483647 - 1); }, "-2147483648"},
        {"u64", [](UpnpArgumentsConverter& c) { return c.SetValue("A", 18446744073709551615ul); },
         "18446744073709551615"},
        {"u64 above 2^32", [](UpnpArgumentsConverter& c) { return c.SetValue("A", 4294967296ul * 3 + 7); },
         "12884901895"},
        {"i64", [](UpnpArgumentsConverter& c) { return c.SetValue("A", -9223372036854775807l - 1); },
         "-9223372036854775808"},
        {"true", [](UpnpArgumentsConverter& c) { return c.SetValue("A", true); }, "1"},
        {"false", [](UpnpArgumentsConverter& c) { return c.SetValue("A", false); }, "0"},
        {"text", [](UpnpArgumentsConverter& c) { return c.SetValue("A", "x<y"); }, "x<y"},
        {"csv", [](UpnpArgumentsConverter& c) { return c.SetValue("A", UpnpCsvString("dc:title,a\\,b")); },
         "dc:title,a\\,b"},
        {"vask csv", [](UpnpArgumentsConverter& c) { return c.SetValue("A", VaskCsvString("x,y")); }, "x,y"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(0, c.set(f.converter)) << c.what;
        EXPECT_EQ(c.text, f.Text("A")) << c.what;
    }
    EXPECT_EQ(UPNP_ERR_NO_ARGUMENT, f.converter.SetValue("Z", 1u));
    EXPECT_EQ(UPNP_ERR_NO_ARGUMENT, f.converter.SetValue("Z", true));
}

TEST(UpnpArgumentsConverter, GettersConvertTheText)
{
    Fixture f;
    // The numbers expected beside a failed conversion are mostly not compared; the conditions in
    // the loop decide which ones count.
    struct Case {
        const char* text; // null: unset
        int u32Result;
        unsigned int u32;
        int i32Result;
        int i32;
        bool boolean;
    };
    // "-1" is refused as unsigned but valid as signed. As a boolean, "1", "TRUE" and "Yes" give
    // true, while other set text, "42" included, gives false without an error.
    const Case cases[] = {
        {"42", 0, 42, 0, 42, false},
        {"  7", 0, 7, 0, 7, false},
        {"-1", UPNP_ERR_INVALID, 4294967295u, 0, -1, false},
        {"abc", UPNP_ERR_INVALID, 4294967295u, UPNP_ERR_INVALID, 0, false},
        {"1", 0, 1, 0, 1, true},
        {"TRUE", UPNP_ERR_INVALID, 4294967295u, UPNP_ERR_INVALID, 0, true},
        {"Yes", UPNP_ERR_INVALID, 4294967295u, UPNP_ERR_INVALID, 0, true},
        {"", UPNP_ERR_INVALID, 4294967295u, UPNP_ERR_INVALID, 2147483647, false},
        {nullptr, UPNP_ERR_INVALID, 0, UPNP_ERR_INVALID, 0, false},
    };
    for (const Case& c : cases) {
        const std::string what = c.text ? c.text : "(unset)";
        // A null text clears B, so the last row tests an unset argument rather than what the row
        // before it stored.
        ASSERT_EQ(0, f.converter.SetValue("B", c.text));
        unsigned int u32 = 99;
        EXPECT_EQ(c.u32Result, f.converter.GetValue("B", &u32)) << what;
        // After a failed conversion the output is checked only for an unset argument, where the 99
        // must have become 0.
        if (c.u32Result == 0 || !c.text) {
            EXPECT_EQ(c.u32, u32) << what;
        }
        int i32 = 99;
        EXPECT_EQ(c.i32Result, f.converter.GetValue("B", &i32)) << what;
        // The signed getter has one more fixed case: an empty text fails but still writes
        // 2147483647.
        if (c.i32Result == 0 || !c.text || c.text[0] == '\0') {
            EXPECT_EQ(c.i32, i32) << what;
        }
        // Starts as true so that a false result, also for the unset argument, must have been
        // written by the getter.
        bool boolean = true;
        EXPECT_EQ(c.text ? 0 : UPNP_ERR_INVALID, f.converter.GetValue("B", &boolean)) << what;
        EXPECT_EQ(c.boolean, boolean) << what;
    }
    unsigned int u32 = 5;
    EXPECT_EQ(UPNP_ERR_NO_ARGUMENT, f.converter.GetValue("Z", &u32));
}

TEST(UpnpArgumentsConverter, ObjectsFromTheText)
{
    Fixture f;
    // A non-null marker: the failing getter must reset the pointer to null, so a caller does not
    // go on to use or delete a stale address.
    UpnpCsvString* csv = reinterpret_cast<UpnpCsvString*>(1);
    EXPECT_EQ(UPNP_ERR_INVALID, f.converter.GetValue("C", &csv)); // unset
    EXPECT_EQ(nullptr, csv);
    char* copy = reinterpret_cast<char*>(1);
    EXPECT_EQ(UPNP_ERR_INVALID, f.converter.GetValue("C", &copy));
    EXPECT_EQ(nullptr, copy);

    ASSERT_EQ(0, f.converter.SetValue("C", "1,2,30"));
    // The type of the output pointer chooses how the one stored text is read. The objects are
    // created for the caller, who deletes them, here mostly through unique_ptr.
    ASSERT_EQ(0, f.converter.GetValue("C", &csv));
    std::unique_ptr<UpnpCsvString> csvOwner(csv);
    EXPECT_EQ(3, csv->GetCount());
    EXPECT_STREQ("30", csv->GetElementString(2));
    UpnpCsvUI4* numbers = nullptr;
    ASSERT_EQ(0, f.converter.GetValue("C", &numbers));
    std::unique_ptr<UpnpCsvUI4> numbersOwner(numbers);
    unsigned int third = 0;
    EXPECT_EQ(0, numbers->GetElement(2, &third));
    EXPECT_EQ(30u, third);
    VaskCsvString* vask = nullptr;
    ASSERT_EQ(0, f.converter.GetValue("C", &vask));
    delete vask;
    ASSERT_EQ(0, f.converter.GetValue("C", &copy));
    EXPECT_STREQ("1,2,30", copy);
    // Plain text comes as a character array and needs delete[], unlike the objects above.
    delete[] copy;

    // Objects come whatever their parse gave: the caller checks them.
    ASSERT_EQ(0, f.converter.SetValue("C", "01:02:03"));
    UpnpDuration* duration = nullptr;
    ASSERT_EQ(0, f.converter.GetValue("C", &duration));
    std::unique_ptr<UpnpDuration> durationOwner(duration);
    EXPECT_TRUE(duration->IsValid());
    UpnpDateTime* date = nullptr;
    ASSERT_EQ(0, f.converter.SetValue("C", "not a date"));
    // Returns 0 although the text is no date: success means that the argument had a value, and
    // IsValid tells whether it parsed.
    ASSERT_EQ(0, f.converter.GetValue("C", &date));
    std::unique_ptr<UpnpDateTime> dateOwner(date);
    EXPECT_FALSE(date->IsValid());
    UpnpTimeZone* zone = nullptr;
    EXPECT_EQ(UPNP_ERR_NO_ARGUMENT, f.converter.GetValue("Z", &zone));
    EXPECT_EQ(nullptr, zone);
}

TEST(UpnpArgumentsConverter, ACsvListAboveTheBufferStoresNothing)
{
    Fixture f;
    ASSERT_EQ(0, f.converter.SetValue("A", "before"));
    std::string text;
    // Grows the list until it passes 70000 characters, well above the 65535 that fit. The comma
    // precedes every element but the first, so no empty element arises.
    for (int i = 0; text.size() <= 70000; ++i) {
        text += (i ? "," : "") + std::string("element") + std::to_string(i);
    }
    UpnpCsvString list(text.c_str());
    // Rules out a parse failure, so the error below can come from the length alone.
    ASSERT_TRUE(list.IsValid());
    const int result = f.converter.SetValue("A", list);
    EXPECT_NE(0, result);
    EXPECT_EQ(UPNP_ERR_TRUNCATED, result);
    // The earlier value survives whole: a list that is too long is neither stored in part nor
    // allowed to clear the argument.
    EXPECT_EQ("before", f.Text("A"));
    VaskCsvString vask(text.c_str());
    EXPECT_NE(0, f.converter.SetValue("A", vask));
    EXPECT_EQ("before", f.Text("A"));

    // Just below: 65535 characters fit with the NUL.
    std::string fits(65535 - 2, 'x');
    EXPECT_EQ(0, f.converter.SetValue("A", UpnpCsvString(("a," + fits).c_str())));
    EXPECT_EQ(65535u, f.Text("A").size());
}
