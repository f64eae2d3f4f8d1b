// SearchCriteria scanner and parser. The scanner takes the longest match, an earlier token
// row winning a tie, so keywords are whole words and "andx" is a property. The parser is
// an operator-precedence loop over two heap stacks ("and" binds tighter than "or", both
// left-associative) and builds nodes in the order an LALR parser of the grammar would.
#include "UpnpCdsScParser.h"

#include <cstring>
#include <new>

#include "PplString.h"
#include "UpnpAvStatus.h"

namespace
{
// Turns a criteria string into a tree of UpnpCdsSearchCriteria nodes. Parse copies the text, run
// pulls tokens from scan and either pushes a comparison through makeLeaf or resolves pending
// operators through reduce. Both of these hand each new node to registerNode, whose list m_nodes
// is what Parse uses to free everything after a failure. Scanner position, stacks and node list
// are members that Parse resets on entry, so the private methods work only while Parse is running.
// On success the tree passes to the caller and the list is simply forgotten.
enum TokenKind {
    T_END,
    T_STAR,
    T_LPAREN,
    T_RPAREN,
    T_AND,
    T_OR,
    T_BINOP, // a relational or string operator: the operator is in the token
    T_EXISTS,
    T_BOOL, // "true" or "false"
    T_PROPERTY,
    T_QUOTED,
    T_BAD,
};

// What can wait on the operator stack. One byte per entry keeps deep nesting cheap: 10000 open
// parentheses take 10000 bytes.
enum StackEntry : unsigned char { S_LPAREN, S_AND, S_OR };

// First size of the operator stack; it doubles as nesting needs, up to its bound.
const int FIRST_STACK = 200;

// A word with a meaning of its own, the token it becomes and the operator that token carries.
struct Keyword {
    const char* text;
    TokenKind kind;
    UpnpCdsScOperator op;
};

// Compared by exact length and case, so "AND" is scanned as a property and then refused where an
// operator has to stand. The operator of the two T_BOOL rows is not read; their text becomes the
// leaf's value.
const Keyword KEYWORDS[] = {
    {"and", T_AND, UPNP_CDS_SC_AND},
    {"or", T_OR, UPNP_CDS_SC_OR},
    {"contains", T_BINOP, UPNP_CDS_SC_CONTAINS},
    {"doesNotContain", T_BINOP, UPNP_CDS_SC_DOES_NOT_CONTAIN},
    {"derivedfrom", T_BINOP, UPNP_CDS_SC_DERIVED_FROM},
    {"exists", T_EXISTS, UPNP_CDS_SC_EXISTS},
    {"true", T_BOOL, 0},
    {"false", T_BOOL, 0},
};

bool isLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool isSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool startsProperty(unsigned char c)
{
    return isLetter(c) || c == '_' || c == '@';
}

// Digits, ':', '.' and '-' may follow but not lead, so "dc:title" and "res@size" are one token
// each while "1a" is T_BAD.
bool continuesProperty(unsigned char c)
{
    return startsProperty(c) || isDigit(c) || c == ':' || c == '.' || c == '-';
}
} // namespace

// Holds offsets instead of a copy of the text, so a token is meaningful only while m_input exists.
struct UpnpCdsScParser::Token {
    TokenKind kind;
    UpnpCdsScOperator op;
    long start; // offset of the token's text in the input copy
    long length;
};

UpnpCdsScParser::UpnpCdsScParser()
    : m_root(nullptr), m_error(0), m_nodes(), m_nodeCount(0), m_input(nullptr), m_position(0), m_remaining(0),
      m_operands(), m_operandCount(0), m_operators(nullptr), m_operatorCount(0), m_operatorCapacity(0),
      m_depth(0)
{
}

UpnpCdsScParser::~UpnpCdsScParser()
{
    // The root was handed to the caller; the rest lives only during a parse.
    delete[] m_input;
    delete[] m_operators;
}

// Hands out the unread input in consecutive pieces without a terminator. Outside Parse m_input is
// null and the answer is 0.
int UpnpCdsScParser::getInput(char* buf, int max)
{
    if (m_input == nullptr || buf == nullptr || max <= 0 || m_remaining <= 0) {
        return 0;
    }
    long n = m_remaining < max ? m_remaining : max;
    memcpy(buf, m_input + m_position, static_cast<size_t>(n));
    m_position += n;
    m_remaining -= n;
    return static_cast<int>(n);
}

void UpnpCdsScParser::discard()
{
    m_position += m_remaining;
    m_remaining = 0;
}

// Skips white space, then reads one token at m_position and moves behind it. T_END and T_BAD
// consume nothing more, so scanning again gives the same kind; run relies on this when it fetches
// two tokens before checking either.
int UpnpCdsScParser::scan(Token* token)
{
    // Bytes above 127 belong to no letter or digit class, so UTF-8 text is accepted inside quotes
    // only.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(m_input);
    while (m_remaining > 0 && isSpace(p[m_position])) {
        ++m_position;
        --m_remaining;
    }
    token->start = m_position;
    token->length = 0;
    token->op = 0;
    if (m_remaining <= 0) {
        return token->kind = T_END;
    }
    const unsigned char* s = p + m_position;
    long left = m_remaining;
    long length = 1;
    // Stays T_BAD unless a case below recognises something, which covers a lone '!' and a quoted
    // text without its closing quote.
    TokenKind kind = T_BAD;
    switch (s[0]) {
    case '*':
        kind = T_STAR;
        break;
    case '(':
        kind = T_LPAREN;
        break;
    case ')':
        kind = T_RPAREN;
        break;
    case '=':
        kind = T_BINOP;
        token->op = UPNP_CDS_SC_EQ;
        break;
    case '!':
        if (left > 1 && s[1] == '=') {
            kind = T_BINOP;
            token->op = UPNP_CDS_SC_NE;
            length = 2;
        }
        break;
    case '<':
    case '>': {
        // Longest match: "<=" must be taken whole, or the '=' would come back as a second
        // operator.
        bool equal = left > 1 && s[1] == '=';
        kind = T_BINOP;
        length = equal ? 2 : 1;
        if (s[0] == '<') {
            token->op = equal ? UPNP_CDS_SC_LE : UPNP_CDS_SC_LT;
        } else {
            token->op = equal ? UPNP_CDS_SC_GE : UPNP_CDS_SC_GT;
        }
        break;
    }
    case '"':
        // Anything but a quote or backslash, or a backslash before one of those two.
        for (long i = 1; i < left; ++i) {
            if (s[i] == '"') {
                kind = T_QUOTED;
                length = i + 1;
                break;
            }
            // The escaped character is skipped so that it cannot end the text. In "a\"b" the
            // backslash at index 2 jumps over the quote at 3, and the quote at 5 closes the token
            // with length 6.
            if (s[i] == '\\') {
                if (i + 1 >= left || (s[i + 1] != '"' && s[i + 1] != '\\')) {
                    break;
                }
                ++i;
            }
        }
        break;
    default:
        if (startsProperty(s[0])) {
            while (length < left && continuesProperty(s[length])) {
                ++length;
            }
            kind = T_PROPERTY;
            // The whole word is read before the table is searched; a word without a row stays
            // T_PROPERTY with operator 0.
            for (const Keyword& k : KEYWORDS) {
                if (strlen(k.text) == static_cast<size_t>(length) &&
                    memcmp(k.text, s, static_cast<size_t>(length)) == 0) {
                    kind = k.kind;
                    token->op = k.op;
                    break;
                }
            }
        }
        break;
    }
    if (kind == T_BAD) {
        return token->kind = T_BAD;
    }
    token->length = length;
    m_position += length;
    m_remaining -= length;
    return token->kind = kind;
}

// Takes ownership of the node in every case: it is either listed in m_nodes or deleted here. The
// caller must not touch it after an error.
int UpnpCdsScParser::registerNode(UpnpCdsSearchCriteria* node)
{
    if (node == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    // scan lets through only quoted texts that DeescapeQuoted accepts, so a null text in a leaf
    // can only mean that a copy failed.
    if (node->IsLeaf() && (node->GetProperty() == nullptr || node->GetValue() == nullptr)) {
        delete node;
        return VASK_ERR_NO_MEMORY;
    }
    // Every "and" and "or" costs a node too: n comparisons need 2n - 1, so 10 of them fit with 19
    // nodes and 11 would need 21. Parentheses cost none.
    if (m_nodeCount >= MAX_NODES) {
        // Its children are registered already and are deleted from there.
        node->SetExp1(nullptr);
        node->SetExp2(nullptr);
        delete node;
        return UPNP_CDS_SC_ERR_TOO_MANY_NODES;
    }
    m_nodes[m_nodeCount++] = node;
    return UPNP_OK;
}

// For a="x" the property covers offset 0 and ends at 1, on the '='; the value covers 2 to 4 and
// ends at 5, on the terminator of the copy. Overwriting the '=' does no harm, as op was scanned
// before.
int UpnpCdsScParser::makeLeaf(const Token& property, const Token& op, const Token& value)
{
    // The leaf copies both texts, so they are terminated in place for the call only; the
    // property's end lies before the operator, the value's after the closing quote.
    char* propertyEnd = m_input + property.start + property.length;
    char* valueEnd = m_input + value.start + value.length;
    char savedProperty = *propertyEnd;
    char savedValue = *valueEnd;
    *propertyEnd = '\0';
    *valueEnd = '\0';
    UpnpCdsSearchCriteria* leaf = new (std::nothrow)
        UpnpCdsSearchCriteria(op.op, m_input + property.start, m_input + value.start, true);
    *propertyEnd = savedProperty;
    *valueEnd = savedValue;
    int rc = registerNode(leaf);
    if (rc == UPNP_OK) {
        // Cannot run past m_operands: each entry is a different registered node, and both arrays
        // hold MAX_NODES.
        m_operands[m_operandCount++] = leaf;
    }
    return rc;
}

// Doubling starts from FIRST_STACK, so the 201st entry moves the stack to 400 bytes. If that
// allocation fails the old stack stays in place and Parse frees it.
int UpnpCdsScParser::pushOperator(unsigned char entry)
{
    if (m_operatorCount == m_operatorCapacity) {
        // Bounded by the nesting cap and the node limit: at most MAX_NESTING + MAX_NODES.
        int capacity = m_operatorCapacity * 2;
        unsigned char* grown = new (std::nothrow) unsigned char[capacity];
        if (grown == nullptr) {
            return VASK_ERR_NO_MEMORY;
        }
        memcpy(grown, m_operators, static_cast<size_t>(m_operatorCount));
        delete[] m_operators;
        m_operators = grown;
        m_operatorCapacity = capacity;
    }
    m_operators[m_operatorCount++] = entry;
    return UPNP_OK;
}

// Replaces the top operator and the two top operands by one node. The caller must have made sure
// that the top is not S_LPAREN; run's alternation guarantees the two operands.
int UpnpCdsScParser::reduce()
{
    UpnpCdsScOperator op = m_operators[--m_operatorCount] == S_AND ? UPNP_CDS_SC_AND : UPNP_CDS_SC_OR;
    // The right side was pushed last and therefore comes off first; swapping these two lines would
    // mirror the tree.
    UpnpCdsSearchCriteria* right = m_operands[--m_operandCount];
    UpnpCdsSearchCriteria* left = m_operands[--m_operandCount];
    UpnpCdsSearchCriteria* node = new (std::nothrow) UpnpCdsSearchCriteria(op, left, right);
    int rc = registerNode(node);
    if (rc == UPNP_OK) {
        m_operands[m_operandCount++] = node;
    }
    return rc;
}

// Parses the whole input and sets m_root on success. It returns on errors without freeing
// anything, because every node built so far is in m_nodes. For a="1" or b="2" and c="3" the "and"
// does not reduce the waiting "or"; at the end b and c are joined first, then a with that result.
int UpnpCdsScParser::run()
{
    Token token;
    scan(&token);
    // The star is valid only as the complete criteria; anything after it, even a second star, is
    // refused.
    if (token.kind == T_STAR) {
        if (scan(&token) != T_END) {
            return UPNP_CDS_SC_ERR_INVALID;
        }
        UpnpCdsSearchCriteria* all =
            new (std::nothrow) UpnpCdsSearchCriteria(UPNP_CDS_SC_ALL, nullptr, nullptr);
        int rc = registerNode(all);
        if (rc == UPNP_OK) {
            m_root = all;
        }
        return rc;
    }

    // Alternates between the two things the grammar allows next. While it is false, the operand
    // stack holds exactly one entry more than there are pending "and" and "or" operators.
    bool wantOperand = true;
    for (;; scan(&token)) {
        if (wantOperand) {
            if (token.kind == T_LPAREN) {
                if (m_depth >= MAX_NESTING) {
                    return UPNP_CDS_SC_ERR_INVALID;
                }
                if (pushOperator(S_LPAREN) != UPNP_OK) {
                    return VASK_ERR_NO_MEMORY;
                }
                ++m_depth;
                continue;
            }
            // Also rejects empty input, "()" and a criteria ending in "and", since T_END and
            // T_RPAREN are no operand.
            if (token.kind != T_PROPERTY) {
                return UPNP_CDS_SC_ERR_INVALID;
            }
            Token op;
            Token value;
            scan(&op);
            scan(&value);
            // The pairs cannot be mixed: a relational operator needs a quoted value, even for
            // numbers, and "exists" needs a bare true or false.
            bool binary = op.kind == T_BINOP && value.kind == T_QUOTED;
            bool exists = op.kind == T_EXISTS && value.kind == T_BOOL;
            if (!binary && !exists) {
                return UPNP_CDS_SC_ERR_INVALID;
            }
            int rc = makeLeaf(token, op, value);
            if (rc != UPNP_OK) {
                return rc;
            }
            wantOperand = false;
            continue;
        }

        int rc = UPNP_OK;
        switch (token.kind) {
        case T_AND:
        case T_OR: {
            // An "and" pending on top always reduces; a pending "or" only before another "or".
            StackEntry entry = token.kind == T_AND ? S_AND : S_OR;
            while (rc == UPNP_OK && m_operatorCount > 0 &&
                   (m_operators[m_operatorCount - 1] == S_AND ||
                    (entry == S_OR && m_operators[m_operatorCount - 1] == S_OR))) {
                rc = reduce();
            }
            if (rc != UPNP_OK) {
                return rc;
            }
            if (pushOperator(entry) != UPNP_OK) {
                return VASK_ERR_NO_MEMORY;
            }
            wantOperand = true;
            break;
        }
        case T_RPAREN:
            // Finishes what stands inside the parentheses and stops at their opening entry.
            while (rc == UPNP_OK && m_operatorCount > 0 && m_operators[m_operatorCount - 1] != S_LPAREN) {
                rc = reduce();
            }
            if (rc != UPNP_OK) {
                return rc;
            }
            // The stack ran empty without a "(", so this ")" has no partner.
            if (m_operatorCount == 0) {
                return UPNP_CDS_SC_ERR_INVALID;
            }
            // Drops the "(" itself. wantOperand stays false because the closed group is now a
            // finished operand.
            --m_operatorCount;
            --m_depth;
            break;
        case T_END:
            while (rc == UPNP_OK && m_operatorCount > 0) {
                // A "(" still waiting at the end of the input was never closed.
                if (m_operators[m_operatorCount - 1] == S_LPAREN) {
                    return UPNP_CDS_SC_ERR_INVALID;
                }
                rc = reduce();
            }
            if (rc == UPNP_OK) {
                // With no operator left, the one remaining operand is the whole tree.
                m_root = m_operands[0];
            }
            return rc;
        default:
            return UPNP_CDS_SC_ERR_INVALID;
        }
    }
}

// Leaves *out untouched on every failure. The object can be used again after success or failure,
// as the state is reset here and the working buffers are released before returning.
int UpnpCdsScParser::Parse(UpnpCdsSearchCriteria** out, const char* criteria)
{
    if (out == nullptr) {
        return UPNP_ERR_INVALID;
    }
    if (criteria == nullptr) {
        return m_error = UPNP_CDS_SC_ERR_INVALID;
    }
    m_nodeCount = 0;
    m_operandCount = 0;
    m_operatorCount = 0;
    m_depth = 0;
    m_root = nullptr;
    delete[] m_input;
    delete[] m_operators;
    m_input = PplStrDup(criteria);
    m_operatorCapacity = FIRST_STACK;
    // The capacity must not be 0 here, because pushOperator grows the stack by doubling it.
    m_operators = new (std::nothrow) unsigned char[m_operatorCapacity];
    int rc = VASK_ERR_NO_MEMORY;
    if (m_input != nullptr && m_operators != nullptr) {
        m_position = 0;
        m_remaining = static_cast<long>(strlen(m_input));
        rc = run();
        if (rc == UPNP_CDS_SC_ERR_INVALID) {
            discard();
        }
    }
    delete[] m_input;
    m_input = nullptr;
    delete[] m_operators;
    m_operators = nullptr;
    m_operatorCapacity = 0;
    m_remaining = 0;

    if (rc == UPNP_OK) {
        *out = m_root;
    } else {
        // Detach first, then delete each registered node once: no node is reached twice.
        for (int i = 0; i < m_nodeCount; ++i) {
            if (!m_nodes[i]->IsLeaf()) {
                m_nodes[i]->SetExp1(nullptr);
                m_nodes[i]->SetExp2(nullptr);
            }
        }
        for (int i = 0; i < m_nodeCount; ++i) {
            delete m_nodes[i];
        }
        m_root = nullptr;
    }
    // After a success the listed nodes belong to the caller; a count left standing would let a
    // later failure delete them.
    m_nodeCount = 0;
    m_error = static_cast<uint32_t>(rc);
    return rc;
}
