// SearchCriteria parsing: the language, the node limit, nesting on a small stack, cleanup
// of failed parses, independent parsers on several threads, and print/parse round trips.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PirlSearchCriteriaText.h"
#include "UpnpAvStatus.h"
#include "UpnpCdsScParser.h"
#include "UpnpCdsSearchCriteria.h"

namespace
{
using PirlSearchCriteriaText::dump;
using PirlSearchCriteriaText::print;

// Feeds criteria text to the parser and compares the resulting trees as the one-line strings
// dump() makes of them, so a whole tree is checked in one comparison. parse() runs a fresh parser
// and pairs its return code with an owning pointer, so a test may stop at a failed ASSERT without
// leaking. joined() and nested() generate inputs of a chosen width or depth. The expected codes
// are 0 with a tree, 708 for text that is not accepted and 501 for too many nodes. Later tests set
// up nodes directly, reuse one parser, run several at once, and send print() output back through
// parse().
struct Parsed {
    int rc;
    std::unique_ptr<UpnpCdsSearchCriteria> tree;
};

// The parser and often the text are gone before the caller looks at the tree, so nodes must not
// point into either. Starting out at null makes a parse that stores nothing come back as a null
// tree.
Parsed parse(const std::string& text)
{
    UpnpCdsScParser parser;
    UpnpCdsSearchCriteria* out = nullptr;
    int rc = parser.Parse(&out, text.c_str());
    return {rc, std::unique_ptr<UpnpCdsSearchCriteria>(out)};
}

// Builds a chain without parentheses: joined(3, "and") is p0 = "0" and p1 = "1" and p2 = "2". With
// n comparisons the tree has n leaves and n - 1 operator nodes, so 2n - 1 in total: 19 for 10, 21
// for 11.
std::string joined(int comparisons, const char* op)
{
    std::string text;
    for (int i = 0; i < comparisons; ++i) {
        text += (i ? std::string(" ") + op + " " : "") + "p" + std::to_string(i) + " = \"" +
                std::to_string(i) + "\"";
    }
    return text;
}

// nested(2) gives ((dc:title = "x")). Parentheses leave no node in the tree, so depth can grow
// without touching the node limit.
std::string nested(int depth)
{
    return std::string(depth, '(') + "dc:title = \"x\"" + std::string(depth, ')');
}
} // namespace

TEST(UpnpCdsScParserTest, LanguageTable)
{
    struct Case {
        const char* criteria;
        int rc;
        // Written as operator(left,right) or operator(property,value), with the value already
        // unescaped and without quotes. A comma in the value is therefore not a separator:
        // =(dc:title,a,b) is the single value a,b. Rows that expect 708 leave it empty, and it is
        // not compared.
        const char* tree;
    };
    const Case cases[] = {
        {"*", 0, "*"},
        {"  *\t", 0, "*"},
        {"dc:title = \"a\" or dc:creator = \"b\" and upnp:genre = \"c\"", 0,
         "or(=(dc:title,a),and(=(dc:creator,b),=(upnp:genre,c)))"},
        {"(dc:title = \"a\" or dc:creator = \"b\") and upnp:genre = \"c\"", 0,
         "and(or(=(dc:title,a),=(dc:creator,b)),=(upnp:genre,c))"},
        {"a=\"1\"and b=\"2\"and c=\"3\"", 0, "and(and(=(a,1),=(b,2)),=(c,3))"},
        {"a=\"1\"or b=\"2\"or c=\"3\"", 0, "or(or(=(a,1),=(b,2)),=(c,3))"},
        {"upnp:class derivedfrom \"object.item.audioItem\"", 0,
         "derivedfrom(upnp:class,object.item.audioItem)"},
        {"dc:title = \"say \\\"hi\\\" \\\\ now\"", 0, "=(dc:title,say \"hi\" \\ now)"},
        {"dc:title = \"\"", 0, "=(dc:title,)"},
        {"res@size exists true", 0, "exists(res@size,true)"},
        {"res@size exists false", 0, "exists(res@size,false)"},
        {"a!=\"1\" and b<\"2\" and c<=\"3\" and d>\"4\" and e>=\"5\"", 0,
         "and(and(and(and(!=(a,1),<(b,2)),<=(c,3)),>(d,4)),>=(e,5))"},
        {"dc:title contains \"x\" or dc:title doesNotContain \"y\"", 0,
         "or(contains(dc:title,x),doesNotContain(dc:title,y))"},
        {"andx = \"1\"", 0, "=(andx,1)"},
        {"AND = \"1\"", 0, "=(AND,1)"},
        {"_a.b-c:d@e9 = \"1\"", 0, "=(_a.b-c:d@e9,1)"},
        {"@id=\"1\"", 0, "=(@id,1)"},
        {"((a = \"1\"))", 0, "=(a,1)"},
        {"dc:title = \"a,b\"", 0, "=(dc:title,a,b)"},
        {"", 708, ""},
        {" \t\r\n", 708, ""},
        {"(*)", 708, ""},
        {"* and a = \"1\"", 708, ""},
        {"a = \"1\" and *", 708, ""},
        {"dc:title exists \"true\"", 708, ""},
        {"dc:title = true", 708, ""},
        {"dc:title = \"a\" #", 708, ""},
        {"dc:title AND dc:date", 708, ""},
        {"dc:title and dc:date", 708, ""},
        {"dc:title EXISTS true", 708, ""},
        {"dc:title exists TRUE", 708, ""},
        {"true = \"1\"", 708, ""},
        {"dc:title = \"a\\b\"", 708, ""},
        {"dc:title = \"a\\,b\"", 708, ""},
        {"dc:title = \"unterminated", 708, ""},
        {"dc:title = \"a\\\"", 708, ""},
        {"dc:title = \"a\" \"b\"", 708, ""},
        {"dc:title ! \"a\"", 708, ""},
        {"dc:title == \"a\"", 708, ""},
        {"1a = \"1\"", 708, ""},
        {"(a = \"1\"", 708, ""},
        {"a = \"1\")", 708, ""},
        {"()", 708, ""},
        {"a = \"1\" and", 708, ""},
        {"or a = \"1\"", 708, ""},
        {"a = \"1\" b = \"2\"", 708, ""},
        {"dc:title", 708, ""},
        {"dc:title =", 708, ""},
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.criteria);
        EXPECT_EQ(c.rc, p.rc) << c.criteria;
        if (c.rc == 0) {
            EXPECT_EQ(c.tree, dump(p.tree.get())) << c.criteria;
        } else {
            EXPECT_EQ(nullptr, p.tree) << c.criteria;
        }
    }
}

TEST(UpnpCdsScParserTest, NodeLimitAndCleanupOfFailedParses)
{
    // Every failure here comes after nodes, and/or nodes among them, were built; the
    // sanitizer build checks that each is freed exactly once.
    struct Case {
        // A string and not a char pointer, because most rows are assembled at run time and must
        // stay alive until the loop reads them.
        std::string criteria;
        int rc;
    };
    // The limit is 20 nodes. The bracketed row reaches 21 from two halves that are each small
    // enough: 6 comparisons make 11 nodes, 5 make 9, and the joining "and" is one more. The 708
    // rows stay below the limit, so the syntax error is what ends them; the last has 17 + 1 nodes
    // when its "or" lacks a right side.
    const Case cases[] = {
        {joined(10, "and"), 0},                        // 19 nodes
        {joined(10, "or"), 0},                         //
        {joined(11, "and"), 501},                      // the 21st node is an and over registered children
        {joined(11, "or"), 501},                       //
        {joined(10, "and") + " and (x = \"1\")", 501}, // the 20th node is fine, the 21st is refused
        {"(" + joined(6, "or") + ") and (" + joined(5, "and") + ")", 501},
        {"a = \"1\" and b = \"2\" or", 708},
        {"a = \"1\" and b = \"2\" or c = \"3\" and", 708},
        {"(a = \"1\" and b = \"2\") or (c = \"3\"", 708},
        {"(a = \"1\" or b = \"2\") and c = \"3\" #", 708},
        {"a = \"1\" and b = \"2\" and c = \"3\")", 708},
        {joined(9, "and") + " and (x = \"1\" or", 708},
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.criteria);
        EXPECT_EQ(c.rc, p.rc) << c.criteria;
        // A tree must come back exactly when the code is 0; a partial tree alongside an error
        // fails here.
        EXPECT_EQ(c.rc == 0, p.tree != nullptr) << c.criteria;
    }
}

TEST(UpnpCdsScParserTest, DeepNestingNeverGrowsTheThreadStack)
{
    Parsed ok = parse(nested(200));
    ASSERT_EQ(0, ok.rc);
    EXPECT_EQ("=(dc:title,x)", dump(ok.tree.get()));
    // The limit is inclusive: a depth of exactly MAX_NESTING still parses.
    EXPECT_EQ(0, parse(nested(UpnpCdsScParser::MAX_NESTING)).rc);

    // 20,000 levels on a thread with a 256 KiB stack: refused, not overflowed.
    struct Run {
        // Both codes start at -1, which no parse here is expected to return, so a thread body that
        // did not run cannot pass for a refusal.
        std::string text;
        int rc;
        int rcOpen;
    } run{nested(20000), -1, -1};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // 262,144 bytes over 20,000 levels leaves about 13 bytes a level, too little for even one call
    // frame each. A parser that recursed per parenthesis without a bound would crash here.
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    // The lambda captures nothing, since only then does it convert to the plain function pointer
    // pthread_create takes; run travels through the void pointer instead.
    ASSERT_EQ(0, pthread_create(
                     &thread, &attr,
                     [](void* arg) -> void* {
                         Run* r = static_cast<Run*>(arg);
                         r->rc = parse(r->text).rc;
                         // Open parentheses alone: the refusal must also come when no comparison
                         // and no closing parenthesis ever follows.
                         r->rcOpen = parse(std::string(20000, '(')).rc;
                         return nullptr;
                     },
                     &run));
    // run lives on this test's stack and is written by the thread, so the join has to come before
    // the results are read.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(708, run.rc);
    EXPECT_EQ(708, run.rcOpen);
}

TEST(UpnpCdsScParserTest, LargeCriteriaWithNonAsciiValue)
{
    std::string value;
    while (value.size() < 1024 * 1024) {
        // Each round adds 12 bytes, so the loop ends after 87,382 rounds at 1,048,584 bytes. The
        // mix holds two- and three-byte UTF-8 characters, control bytes and 0xff, which is not
        // valid UTF-8: values must pass through byte for byte, without validation. No zero byte,
        // quote or backslash is in it, so nothing cuts or unescapes the value.
        value += "\xc3\xa9t\xc3\xa9 \xe2\x82\xac\x01\x7f\xff";
    }
    Parsed p = parse("dc:title contains \"" + value + "\" or upnp:artist = \"x\"");
    ASSERT_EQ(0, p.rc);
    ASSERT_EQ(UPNP_CDS_SC_OR, p.tree->GetOperator());
    EXPECT_EQ(value, p.tree->GetExp1()->GetValue());
}

TEST(UpnpCdsScParserTest, NodesAndLeaves)
{
    UpnpCdsSearchCriteria leaf(UPNP_CDS_SC_EQ, "dc:title", "\"a\"", true);
    UpnpCdsSearchCriteria node(UPNP_CDS_SC_AND, nullptr, nullptr);
    // A node is either a comparison or an and/or, and the setters of the other kind are refused
    // instead of changing what it is.
    EXPECT_EQ(UPNP_ERR_INVALID, leaf.SetExp1(nullptr));
    EXPECT_EQ(UPNP_ERR_INVALID, leaf.SetExp2(nullptr));
    EXPECT_EQ(UPNP_ERR_INVALID, node.SetProperty("x"));
    EXPECT_EQ(UPNP_ERR_INVALID, node.SetValue("x", false));
    EXPECT_STREQ("(unkown)", UpnpCdsSearchCriteria::op2str(UPNP_CDS_SC_AND));
    EXPECT_STREQ("(unkown)", UpnpCdsSearchCriteria::op2str(99));

    struct Case {
        const char* text;
        // True expects a quoted text, strips the quotes and resolves the backslashes; false stores
        // the text as given, quotes included.
        bool deescape;
        int rc;
        const char* value; // null: a null value
    };
    const Case cases[] = {
        {"\"a\\,b\"", true, 0, "a,b"},
        {"\"\\\\\\\"\"", true, 0, "\\\""},
        {"\"\"", true, 0, ""},
        {"\"a\\b\"", true, 708, nullptr},
        {"\"a\" ", true, 708, nullptr},
        {"\"a", true, 708, nullptr},
        {"a", true, 708, nullptr},
        {"\"a\\", true, 708, nullptr},
        {"\"a\\,b\"", false, 0, "\"a\\,b\""},
    };
    for (const Case& c : cases) {
        // Starting from a value shows what a refused SetValue leaves behind: null, not "old".
        UpnpCdsSearchCriteria l(UPNP_CDS_SC_EQ, "p", "\"old\"", true);
        EXPECT_EQ(c.rc, l.SetValue(c.text, c.deescape)) << c.text;
        EXPECT_EQ(c.value ? std::string(c.value) : "null", l.GetValue() ? l.GetValue() : "null") << c.text;
        // The constructor has no return code, so a bad text shows up only as a null value; it must
        // agree with SetValue on every row.
        UpnpCdsSearchCriteria built(UPNP_CDS_SC_EQ, "p", c.text, c.deescape);
        EXPECT_EQ(c.value ? std::string(c.value) : "null", built.GetValue() ? built.GetValue() : "null")
            << c.text;
    }
    // The exists operator takes its value bare even with unescaping on, whereas an unquoted text
    // for = is refused above.
    UpnpCdsSearchCriteria exists(UPNP_CDS_SC_EXISTS, "p", "true", true);
    EXPECT_STREQ("true", exists.GetValue());
    UpnpCdsSearchCriteria all(UPNP_CDS_SC_ALL, "p", "\"v\"", true);
    EXPECT_EQ(nullptr, all.GetProperty());
    EXPECT_EQ(nullptr, all.GetValue());
    // "*" keeps no children: those given are freed, not leaked.
    UpnpCdsSearchCriteria star(UPNP_CDS_SC_ALL, new UpnpCdsSearchCriteria(UPNP_CDS_SC_EQ, "a", "b", false),
                               nullptr);
    EXPECT_EQ("*", dump(&star));
}

TEST(UpnpCdsScParserTest, ParsersAreIndependent)
{
    // On the heap so that it can be destroyed while second is alive; anything the two shared would
    // break the next parse.
    std::unique_ptr<UpnpCdsScParser> first(new UpnpCdsScParser);
    UpnpCdsScParser second;
    UpnpCdsSearchCriteria* tree = nullptr;
    ASSERT_EQ(0, first->Parse(&tree, "a = \"1\""));
    delete tree;
    first.reset();
    ASSERT_EQ(0, second.Parse(&tree, "b = \"2\" and c exists true"));
    EXPECT_EQ("and(=(b,2),exists(c,true))", dump(tree));
    delete tree;
    // One parser, many parses one after the other.
    ASSERT_EQ(708, second.Parse(&tree, "b = "));
    ASSERT_EQ(0, second.Parse(&tree, "*"));
    delete tree;

    // Several threads parsing valid and invalid criteria at once.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop goes on changing it. Mismatches go into an atomic counter
        // that the main thread checks after the joins.
        threads.emplace_back([t, &wrong] {
            UpnpCdsScParser parser;
            std::string good = "p" + std::to_string(t) + " = \"" + std::to_string(t) + "\" or q exists false";
            std::string expected =
                "or(=(p" + std::to_string(t) + "," + std::to_string(t) + "),exists(q,false))";
            for (int i = 0; i < 2000; ++i) {
                UpnpCdsSearchCriteria* out = nullptr;
                // Even rounds parse valid text and odd ones fail, so each parser has to recover
                // from an error 1,000 times.
                if (i % 2 == 0) {
                    if (parser.Parse(&out, good.c_str()) != 0 || dump(out) != expected) {
                        ++wrong;
                    }
                    delete out;
                } else if (parser.Parse(&out, "a = \"1\" and b = \"2\" or") != 708 || out != nullptr) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(0, wrong.load());
}

TEST(UpnpCdsScParserTest, PrintedTreesParseBackEqual)
{
    // Trees built by hand, printed, parsed: the same tree.
    auto leaf = [](UpnpCdsScOperator op, const char* p, const char* v) {
        return new UpnpCdsSearchCriteria(op, p, v, false);
    };
    auto node = [](UpnpCdsScOperator op, UpnpCdsSearchCriteria* a, UpnpCdsSearchCriteria* b) {
        return new UpnpCdsSearchCriteria(op, a, b);
    };
    std::vector<std::unique_ptr<UpnpCdsSearchCriteria>> trees;
    trees.emplace_back(new UpnpCdsSearchCriteria(UPNP_CDS_SC_ALL, nullptr, nullptr));
    trees.emplace_back(leaf(UPNP_CDS_SC_EQ, "dc:title", "quote \" and \\ back"));
    trees.emplace_back(leaf(UPNP_CDS_SC_EXISTS, "res@size", "false"));
    // An "or" below an "and" needs parentheses in the printed text; without them the tighter "and"
    // would take b and c first and the tree would change.
    trees.emplace_back(node(UPNP_CDS_SC_AND,
                            node(UPNP_CDS_SC_OR, leaf(UPNP_CDS_SC_LT, "a", ""), leaf(11, "b", "x,y")),
                            leaf(UPNP_CDS_SC_DOES_NOT_CONTAIN, "c", "\xe2\x82\xac")));
    // Here the right child is the nested one. Printed without parentheses it would read back as
    // or(or(a,b),c), because chains group to the left.
    trees.emplace_back(
        node(UPNP_CDS_SC_OR, leaf(UPNP_CDS_SC_GE, "a", "1"),
             node(UPNP_CDS_SC_OR, leaf(UPNP_CDS_SC_NE, "b", "2"), leaf(UPNP_CDS_SC_GT, "c", "3"))));
    for (const auto& tree : trees) {
        std::string text = print(tree.get());
        Parsed p = parse(text);
        ASSERT_EQ(0, p.rc) << text;
        EXPECT_EQ(dump(tree.get()), dump(p.tree.get())) << text;
    }

    // Texts parsed, printed and parsed again: the same tree.
    const char* texts[] = {
        "a = \"1\" or b = \"2\" and c = \"3\" or d = \"4\"",
        "(a = \"1\" or b = \"2\") and (c = \"\\\"\" or d exists true)",
        "upnp:class derivedfrom \"object.container\" and dc:title contains \"\\\\\"",
        "*",
    };
    for (const char* text : texts) {
        Parsed first = parse(text);
        ASSERT_EQ(0, first.rc) << text;
        // Compares trees and not texts, so print() may space or bracket differently from the
        // original input.
        Parsed again = parse(print(first.tree.get()));
        ASSERT_EQ(0, again.rc) << text;
        EXPECT_EQ(dump(first.tree.get()), dump(again.tree.get())) << text;
    }
}
