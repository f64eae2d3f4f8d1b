// Rewrites a parsed SearchCriteria tree back into criteria text for the media database: every
// inner node in parentheses, every value passed through a rewrite callback and quoted again.
#ifndef VASK_IMS_SC_REWRITER_H
#define VASK_IMS_SC_REWRITER_H

#include <stdint.h>

#include "UpnpCdsSearchCriteria.h"
#include "VaskArrayListT.h"

// 0 and a new[] text in *newValue (the rewriter frees it), or a non-zero code.
typedef int (*VaskImsScRewriteFn)(void* context, const char* property, const char* value,
                                  UpnpCdsScOperator op, char** newValue);

class VaskImsScRewriter
{
  public:
    // The tree stays the caller's.
    explicit VaskImsScRewriter(UpnpCdsSearchCriteria* criteria);
    ~VaskImsScRewriter();

    // 2013 for the criteria "*"; else 0, 2000 (a callback or an append failed) or 2002.
    int Rewrite(VaskImsScRewriteFn callback, void* context);
    // A new[] text of every token followed by one space; 0 or 2002.
    int CreateSearchCriteria(char** out);

    // The criteria syntax's texts; "(unkown)" for a value outside it.
    static const char* op2str(UpnpCdsScOperator op);

    VaskImsScRewriter(const VaskImsScRewriter&) = delete;
    VaskImsScRewriter& operator=(const VaskImsScRewriter&) = delete;

  private:
    int calc(const UpnpCdsSearchCriteria* node, VaskImsScRewriteFn callback, void* context);
    // Takes the text (freed on failure); 2000 when it cannot be appended.
    int addToken(char* token);
    int addCopy(const char* text);

    UpnpCdsSearchCriteria* m_pCriteria;
    VaskArrayListT<char*> m_tokens; // owned texts
    int32_t m_totalLength;
};

#endif
