// Parser of the ContentDirectory SearchCriteria language into an UpnpCdsSearchCriteria
// tree. Hand-written over explicit heap stacks, so that hostile nesting never grows the
// thread's stack; all state belongs to the parser object, so parsers on different threads
// run at once (one object is used by one thread at a time).
#ifndef UPNP_CDS_SC_PARSER_H
#define UPNP_CDS_SC_PARSER_H

#include <cstdint>

#include "UpnpCdsSearchCriteria.h"

class UpnpCdsScParser
{
  public:
    enum {
        MAX_NODES = 20,      // nodes one parse may build; the 21st gives 501
        MAX_NESTING = 10000, // open parentheses at once; deeper input gives 708
    };

    UpnpCdsScParser();
    virtual ~UpnpCdsScParser();

    // 0 and a new tree through out (the caller deletes its root), or a code with nothing
    // stored: 708 for anything outside the language (also "", blank text and null), 2002
    // without memory, 501 for more than MAX_NODES nodes.
    int Parse(UpnpCdsSearchCriteria** out, const char* criteria);

    // Copies up to max bytes of the input not read yet into buf; how many (0 at the end).
    int getInput(char* buf, int max);

  private:
    UpnpCdsScParser(const UpnpCdsScParser&) = delete;
    UpnpCdsScParser& operator=(const UpnpCdsScParser&) = delete;

    struct Token;
    int scan(Token* token);
    int run();
    int registerNode(UpnpCdsSearchCriteria* node);
    int makeLeaf(const Token& property, const Token& op, const Token& value);
    int pushOperator(unsigned char entry);
    int reduce();
    void discard();

    UpnpCdsSearchCriteria* m_root;
    uint32_t m_error;
    UpnpCdsSearchCriteria* m_nodes[MAX_NODES]; // every node the current parse built
    int32_t m_nodeCount;
    char* m_input; // owned copy of the criteria during a parse
    long m_position;
    long m_remaining;

    // The explicit parse stacks: finished operands, and pending "(", "and" and "or".
    UpnpCdsSearchCriteria* m_operands[MAX_NODES];
    int m_operandCount;
    unsigned char* m_operators; // owned, grows by doubling
    int m_operatorCount;
    int m_operatorCapacity;
    int m_depth;
};

#endif
