// A parsed SearchCriteria: a tree of and/or nodes over comparison leaves. The parser
// builds it; the media server checks, rewrites and evaluates it. Trees are plain data.
#ifndef UPNP_CDS_SEARCH_CRITERIA_H
#define UPNP_CDS_SEARCH_CRITERIA_H

#include <cstdint>

typedef uint32_t UpnpCdsScOperator;

enum : UpnpCdsScOperator {
    UPNP_CDS_SC_ALL = 0, // "*": every object, a node without children
    UPNP_CDS_SC_AND = 1,
    UPNP_CDS_SC_OR = 2,
    UPNP_CDS_SC_EQ = 3, // "="
    UPNP_CDS_SC_NE = 4, // "!="
    UPNP_CDS_SC_LT = 5, // "<"
    UPNP_CDS_SC_LE = 6, // "<="
    UPNP_CDS_SC_GT = 7, // ">"
    UPNP_CDS_SC_GE = 8, // ">="
    UPNP_CDS_SC_CONTAINS = 9,
    UPNP_CDS_SC_DOES_NOT_CONTAIN = 10,
    UPNP_CDS_SC_DERIVED_FROM = 11,
    UPNP_CDS_SC_EXISTS = 12, // the value is "true" or "false"
};

class UpnpCdsSearchCriteria
{
  public:
    // A node owning both children. For "*" there are no children: any given are deleted.
    UpnpCdsSearchCriteria(UpnpCdsScOperator op, UpnpCdsSearchCriteria* exp1, UpnpCdsSearchCriteria* exp2);
    // A leaf with copies of property and value. With deescape (and an operator other than
    // exists) the value is a quoted text whose quotes and escapes are removed; a value that
    // is not one stays null. With "*" or a null property or value both stay null.
    UpnpCdsSearchCriteria(UpnpCdsScOperator op, const char* property, const char* value, bool deescape);
    // Deletes both children: deleting the root deletes the whole tree.
    ~UpnpCdsSearchCriteria();

    // Replace a child of a node; the previous child is not deleted. 7000 on a leaf.
    int SetExp1(UpnpCdsSearchCriteria* node);
    int SetExp2(UpnpCdsSearchCriteria* node);
    // Replace a leaf's part with a copy. 7000 on a node, 2002 without memory; SetValue with
    // deescape gives 708 (and a null value) for a text that is not a valid quoted text.
    int SetProperty(const char* text);
    int SetValue(const char* text, bool deescape);

    bool IsLeaf() const { return m_leaf != 0; }
    UpnpCdsScOperator GetOperator() const { return m_op; }
    const char* GetProperty() const { return m_property; }
    const char* GetValue() const { return m_value; }
    UpnpCdsSearchCriteria* GetExp1() const { return m_exp1; }
    UpnpCdsSearchCriteria* GetExp2() const { return m_exp2; }

    // Answers "(unkown)" for every operator, as callers have always seen it.
    static const char* op2str(UpnpCdsScOperator op);

    // The text inside a quoted value with "\\", "\"" and "\," turned into their character;
    // null with 708 when the text is not one quoted value, 2002 without memory. The
    // result is new[] and belongs to the caller.
    static int DeescapeQuoted(const char* text, char** out);

  private:
    UpnpCdsSearchCriteria(const UpnpCdsSearchCriteria&) = delete;
    UpnpCdsSearchCriteria& operator=(const UpnpCdsSearchCriteria&) = delete;

    uint32_t m_leaf;
    UpnpCdsScOperator m_op;
    char* m_property; // owned, null in a node
    char* m_value;    // owned, null in a node
    UpnpCdsSearchCriteria* m_exp1;
    UpnpCdsSearchCriteria* m_exp2;
};

#endif
