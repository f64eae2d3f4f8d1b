// Schema-driven SAX handling: name matching with one namespace rule, skipping of
// undescribed subtrees, the depth limit and the bounded text buffer.
#include "VaskXmlSchemaHandler.h"

#include <cstring>
#include <new>

#include "PplSaxAttrListImpl.h"
#include "PplSaxParser.h"
#include "VaskStatus.h"

namespace
{

// Bytes of the text buffer at most: the longest kept text and its NUL.
const size_t kTextBufferLimit = VaskXmlSchemaHandler::MAX_TEXT_LENGTH + 1;

// The default covers every other status, even VASK_OK, so an abort reaches the parser as an error
// whatever status the reader gave.
PplStatus SaxStatusOf(int status)
{
    switch (status) {
    case VASK_ERR_NO_MEMORY:
        return PPL_STATUS_NO_MEMORY;
    case VASK_ERR_INVALID:
        return PPL_STATUS_INVALID;
    default:
        return PPL_STATUS_FAILURE;
    }
}

} // namespace

// Counting past the capacity keeps pushes and pops paired. After 103 pushes on 101 slots, the
// first two pops bring the count back to 101 and return the last stored entry, and from there each
// pop returns its own entry.
void VaskXmlSchemaHandler::StackBase::PushEntry(intptr_t value)
{
    if (m_count < CAPACITY) {
        m_entries[m_count] = value;
    }
    ++m_count;
}

intptr_t VaskXmlSchemaHandler::StackBase::PollEntry() const
{
    if (m_count <= 0) {
        return 0;
    }
    return m_entries[(m_count <= CAPACITY ? m_count : CAPACITY) - 1];
}

intptr_t VaskXmlSchemaHandler::StackBase::PopEntry()
{
    intptr_t value = PollEntry();
    // Popping an empty stack returns 0 and leaves the count at 0, so a surplus pop does no harm to
    // later pushes.
    if (m_count > 0) {
        --m_count;
    }
    return value;
}

void VaskXmlSchemaHandler::NSStack::Pop(int* state)
{
    int value = static_cast<int>(PopEntry());
    if (state) {
        *state = value;
    }
}

void VaskXmlSchemaHandler::SchemaStack::Pop(VaskXmlSchemaElement** node)
{
    VaskXmlSchemaElement* value = reinterpret_cast<VaskXmlSchemaElement*>(PopEntry());
    if (node) {
        *node = value;
    }
}

// The holder has room for one child, the document root. The text buffer and the filtered attribute
// list are not allocated here but when first needed.
VaskXmlSchemaHandler::VaskXmlSchemaHandler(unsigned int textSize)
    : m_holder(0, nullptr, VaskXmlSchemaElement::TYPE_ELEMENT, 0, 0, 1, 0), m_current(nullptr),
      m_text(nullptr), m_textCapacity(0), m_textLength(0), m_textSize(textSize), m_depth(0),
      m_maxDepth(MAX_DEPTH), m_skip(0), m_prefix(VaskString::NONE), m_uri(VaskString::NONE),
      m_xmlnsName(VaskString::NONE), m_nsStack(new (std::nothrow) NSStack()),
      m_schemaStack(new (std::nothrow) SchemaStack()), m_aborted(false), m_abortStatus(VASK_OK),
      m_documentError(VASK_OK), m_saxParser(nullptr), m_filtered(nullptr)
{
    // Turning the failure into an abort makes the later callbacks return before they use a missing
    // stack.
    if (!IsMemoryAllocated()) {
        Abort(VASK_ERR_NO_MEMORY);
    }
}

VaskXmlSchemaHandler::~VaskXmlSchemaHandler()
{
    FreeText();
    delete m_filtered;
    delete m_nsStack;
    delete m_schemaStack;
}

bool VaskXmlSchemaHandler::IsMemoryAllocated() const
{
    return m_nsStack && m_schemaStack && m_holder.IsMemoryAllocated();
}

void VaskXmlSchemaHandler::Abort(int status)
{
    if (!m_aborted) {
        m_aborted = true;
        m_abortStatus = status;
    }
    // The parser is told on every call, although only the first status is recorded. Without a
    // parser set, the flag alone silences the callbacks.
    if (m_saxParser) {
        m_saxParser->Stop(SaxStatusOf(status));
    }
}

// A null prefix switches the namespace rule off, and names then match by their local part alone.
// The full attribute name, "xmlns:av" for the prefix "av", is built once here because
// getNameSpaceStatus compares it for each start tag.
void VaskXmlSchemaHandler::RegisterNameSpace(const char* prefix, const char* uri)
{
    m_prefix = prefix;
    m_uri = uri;
    m_xmlnsName = prefix ? VaskString("xmlns:") + prefix : VaskString(VaskString::NONE);
    // A copy lost to memory would silently change the rule.
    if ((prefix && (m_prefix.IsNull() || m_xmlnsName.IsNull())) || (uri && m_uri.IsNull())) {
        Abort(VASK_ERR_NO_MEMORY);
    }
}

void VaskXmlSchemaHandler::getPrefix(const char* qualifiedName, VaskString& out) const
{
    if (!qualifiedName) {
        out = VaskString::NONE;
        return;
    }
    const char* colon = strchr(qualifiedName, ':');
    out = "";
    if (colon) {
        out.append(qualifiedName, static_cast<size_t>(colon - qualifiedName));
    }
}

const char* VaskXmlSchemaHandler::getLocalName(const char* qualifiedName) const
{
    if (!qualifiedName) {
        return nullptr;
    }
    const char* colon = strchr(qualifiedName, ':');
    return colon ? colon + 1 : qualifiedName;
}

const char* VaskXmlSchemaHandler::getCurrentName() const
{
    return m_current ? m_current->GetName() : nullptr;
}

const char* VaskXmlSchemaHandler::getParentName() const
{
    if (!m_schemaStack) {
        return nullptr;
    }
    // The stack top is the node that was current before this one. For the root element that is the
    // holder, whose name is empty.
    VaskXmlSchemaElement* parent = m_schemaStack->Poll();
    return parent ? parent->GetName() : nullptr;
}

// Copies nothing: the parts point into name and last only as long as it does. "av:item" with
// length 7 gives prefix length 2 and local length 7 - 3 = 4.
void VaskXmlSchemaHandler::splitName(const char* name, size_t length, NameParts* parts)
{
    const char* colon = static_cast<const char*>(memchr(name, ':', length));
    parts->name = name;
    parts->local = colon ? colon + 1 : name;
    parts->localLength = colon ? length - static_cast<size_t>(colon + 1 - name) : length;
    parts->prefixLength = colon ? static_cast<size_t>(colon - name) : 0;
}

bool VaskXmlSchemaHandler::isRegisteredPrefix(const char* name, size_t prefixLength) const
{
    // Comparing the lengths first keeps "a" and "avx" from passing for "av".
    return prefixLength == m_prefix.Length() && memcmp(name, m_prefix.CStr(), prefixLength) == 0;
}

bool VaskXmlSchemaHandler::isValidName(const char* name) const
{
    if (!name) {
        return false;
    }
    if (m_prefix.IsNull()) {
        return true;
    }
    NameParts parts;
    splitName(name, strlen(name), &parts);
    return isValidName(parts);
}

bool VaskXmlSchemaHandler::isValidName(const NameParts& name) const
{
    // A name with another prefix, or with none, is outside the rule and passes. Only the
    // registered prefix depends on the binding in force.
    if (m_prefix.IsNull() || !isRegisteredPrefix(name.name, name.prefixLength)) {
        return true;
    }
    return m_nsStack->Poll() == NS_BOUND;
}

bool VaskXmlSchemaHandler::matchSchema(const VaskXmlSchemaElement* node, const char* name) const
{
    if (!node || !name) {
        return false;
    }
    NameParts parts;
    splitName(name, strlen(name), &parts);
    return matchSchema(node, parts);
}

// The local names are compared by length first; the node's was split when the tree was built.
bool VaskXmlSchemaHandler::matchSchema(const VaskXmlSchemaElement* node, const NameParts& name) const
{
    const char* nodeName = node->GetName();
    if (nodeName[0] == '\0') {
        return isValidName(name); // any name
    }
    if (node->GetLocalNameLength() != name.localLength ||
        memcmp(node->GetLocalName(), name.local, name.localLength) != 0) {
        return false;
    }
    // A row "item" matches "x:item" by local name alone. With "av" registered, a row "av:item"
    // matches only "av:item", and only where the prefix is bound.
    if (m_prefix.IsNull() || !isRegisteredPrefix(nodeName, node->GetPrefixLength())) {
        return true;
    }
    return isRegisteredPrefix(name.name, name.prefixLength) && m_nsStack->Poll() == NS_BOUND;
}

// Looks at this element's own attributes only. A result of 0 tells StartElement to inherit the
// state of the enclosing element.
int VaskXmlSchemaHandler::getNameSpaceStatus(PplSaxAttrList* attributes)
{
    if (m_prefix.IsNull() || !attributes) {
        return 0;
    }
    // The whole name: a prefix lookup would let "xmlns:avx" decide the binding of "av".
    const int count = attributes->Length();
    for (int i = 0; i < count; ++i) {
        PplSaxAttr* attribute = attributes->GetAttribute(i);
        if (!attribute) {
            Abort(VASK_ERR_NO_MEMORY);
            return 0;
        }
        if (strcmp(attribute->GetName(), m_xmlnsName.CStr()) == 0) {
            // A declaration with a different URI returns NS_UNBOUND rather than 0, so it hides a
            // binding made by an ancestor.
            return (!m_uri.IsNull() && strcmp(attribute->GetValue(), m_uri.CStr()) == 0) ? NS_BOUND
                                                                                         : NS_UNBOUND;
        }
    }
    return 0;
}

PplStatus VaskXmlSchemaHandler::StartDocument(void*)
{
    // Cleared before the abort test: a document refused for its depth does not stop the next one
    // from being read, whereas an abort lasts.
    m_documentError = VASK_OK;
    if (m_aborted) {
        return 0;
    }
    m_depth = 0;
    m_skip = 0;
    m_textLength = 0;
    VaskXmlSchemaElement* root = GetRoot();
    if (!root) {
        m_aborted = true;
        return 0;
    }
    // The holder outlives the document, so the root is linked again only when the tree has
    // changed.
    if (m_holder.GetChildSchema(0) != root) {
        m_holder.ClearChildSchema();
        // The holder is not a schema row, and the tree may be shared: the root is not
        // touched.
        if (m_holder.LinkChildSchema(root) != VASK_OK) {
            Abort(VASK_ERR_NO_MEMORY);
            return 0;
        }
    }
    m_current = &m_holder;
    m_nsStack->Clear();
    m_schemaStack->Clear();
    // The bottom entry is the state outside the root element: unbound until an element declares
    // the prefix. EndDocument removes it.
    m_nsStack->Push(NS_UNBOUND);
    return 0;
}

// A matched element leaves one entry on each stack; an unmatched one leaves only m_skip raised by
// one. EndElement relies on this to undo the right part, so each early return below has to keep
// that balance.
PplStatus VaskXmlSchemaHandler::StartElement(void*, const char* name, unsigned long nameLength,
                                             PplSaxAttrList* attrs)
{
    if (m_aborted || m_documentError != VASK_OK || !m_current) {
        return 0;
    }
    // Counted before the skip test, so undescribed elements use up depth too. With a limit of 100,
    // the 101st nested element is refused.
    if (++m_depth > m_maxDepth) {
        // Reading on would let the parser's own tag stack grow with the input: the whole
        // document is refused, skipped subtrees included.
        m_documentError = VASK_ERR_XML_TOO_DEEP;
        if (m_saxParser) {
            m_saxParser->Stop(PPL_STATUS_XML_TOO_DEEP);
        }
        return 0;
    }
    if (m_skip != 0) {
        // Inside a skipped subtree only nesting matters: for an unmatched x holding y, the count
        // goes 1, 2, 1, 0, and matching resumes after the end of x.
        ++m_skip;
        return 0;
    }
    // Read before the name is matched, because an element may declare the very prefix that its own
    // name uses.
    int state = getNameSpaceStatus(attrs);
    if (m_aborted) {
        return 0;
    }
    // An entry is pushed even when nothing is declared here, as a copy of the inherited state, so
    // that EndElement can pop without knowing which case it was.
    m_nsStack->Push(state != 0 ? state : m_nsStack->Poll());

    if (!name) {
        ++m_skip;
        m_nsStack->Pop();
        return 0;
    }
    NameParts parts;
    splitName(name, nameLength, &parts); // the parser gives the name's strlen
    VaskXmlSchemaElement* child = nullptr;
    // The first matching row in table order wins, so a row without a name takes whatever the rows
    // before it did not match.
    for (unsigned int i = 0; i < m_current->GetCount(); ++i) {
        VaskXmlSchemaElement* candidate = m_current->GetChildSchema(i);
        if (candidate && candidate->GetType() != VaskXmlSchemaElement::TYPE_ATTRIBUTE &&
            matchSchema(candidate, parts)) {
            child = candidate;
            break;
        }
    }
    if (!child) {
        ++m_skip;
        // The end tag of a skipped element does not touch the stacks, so its namespace entry has
        // to go now.
        m_nsStack->Pop();
        return 0;
    }

    // One list per reader, refilled: it grows only for an element with more attributes
    // than any before.
    const int count = attrs ? attrs->Length() : 0;
    if (!m_filtered) {
        m_filtered = new (std::nothrow) PplSaxAttrListImpl(count > 8 ? count : 8);
        if (m_filtered && !m_filtered->IsMemoryAllocated()) {
            delete m_filtered;
            m_filtered = nullptr;
        }
    }
    // Room is made for all attributes, even if the filter keeps fewer. A failure ends here, before
    // the reader has been told of the element.
    if (!m_filtered || !m_filtered->Reserve(count)) {
        Abort(VASK_ERR_NO_MEMORY);
        return 0;
    }
    PplSaxAttrListImpl* filtered = m_filtered;
    // The names and values point into the parser's array, valid during this callback.
    for (int i = 0; i < count; ++i) {
        PplSaxAttr* attribute = attrs->GetAttribute(i);
        if (!attribute) {
            filtered->Clear();
            Abort(VASK_ERR_NO_MEMORY);
            return 0;
        }
        if (isValidName(attribute->GetName())) {
            filtered->AddAttribute(attribute->GetName(), attribute->GetValue());
        }
    }
    // The stack and m_current are updated before the callback, so getCurrentName and getParentName
    // already describe the new element inside EnterElement.
    m_schemaStack->Push(m_current);
    m_current = child;
    EnterElement(child->GetID(), name, filtered);
    attributes(filtered);
    // The pointers are the parser's, gone after this callback.
    filtered->Clear();
    // The text starts only after the callbacks, and not at all if one of them aborted.
    if (!m_aborted && child->GetType() == VaskXmlSchemaElement::TYPE_TEXT) {
        StartText();
    }
    return 0;
}

// Goes row by row, not in document order: with rows for id and then class, id is reported first
// even if the tag has class first. Each report is an EnterElement followed by a LeaveElement that
// carries the value.
void VaskXmlSchemaHandler::attributes(PplSaxAttrList* list)
{
    if (m_aborted || !list || list->Length() == 0) {
        return;
    }
    VaskXmlSchemaElement* element = m_current;
    // The names of the first attributes are split once for all attribute rows.
    enum { SPLIT_NAMES = 16 };
    NameParts split[SPLIT_NAMES];
    int splitCount = 0;
    for (unsigned int r = 0; r < element->GetCount() && !m_aborted; ++r) {
        VaskXmlSchemaElement* row = element->GetChildSchema(r);
        if (!row || row->GetType() != VaskXmlSchemaElement::TYPE_ATTRIBUTE) {
            continue;
        }
        // While a row is being reported it is the current node and its element is the parent, as
        // for a child element. This takes one stack entry beyond those of the open elements.
        m_schemaStack->Push(m_current);
        m_current = row;
        for (int i = 0; i < list->Length() && !m_aborted; ++i) {
            PplSaxAttr* attribute = list->GetAttribute(i);
            if (!attribute) {
                Abort(VASK_ERR_NO_MEMORY);
                break;
            }
            // Taken before the calls: the reader may look attributes up on the same list.
            const char* attrName = attribute->GetName();
            const char* attrValue = attribute->GetValue();
            if (!attrName) {
                continue;
            }
            NameParts parts;
            // A stored split is used only if the list still returns the same name pointer at this
            // index. Attributes past the first 16 are split again for each row.
            if (i < splitCount && split[i].name == attrName) {
                parts = split[i];
            } else {
                splitName(attrName, strlen(attrName), &parts);
                if (i == splitCount && i < SPLIT_NAMES) {
                    split[splitCount++] = parts;
                }
            }
            if (matchSchema(row, parts)) {
                EnterElement(row->GetID(), attrName, list);
                // The reader may abort inside EnterElement; the value is then not delivered.
                if (!m_aborted) {
                    LeaveElement(row->GetID(), attrName, attrValue);
                }
            }
        }
        m_schemaStack->Pop(&m_current);
    }
    m_current = element;
}

// Reuses a buffer that was not handed over, else allocates one. The first size is kept between 1
// byte, enough for the NUL, and the limit of MAX_TEXT_LENGTH + 1.
bool VaskXmlSchemaHandler::StartText()
{
    if (!m_text) {
        size_t size = m_textSize;
        if (size < 1) {
            size = 1;
        }
        if (size > kTextBufferLimit) {
            size = kTextBufferLimit;
        }
        m_text = new (std::nothrow) char[size];
        if (!m_text) {
            Abort(VASK_ERR_NO_MEMORY);
            return false;
        }
        m_textCapacity = static_cast<int>(size);
    }
    m_text[0] = '\0';
    m_textLength = 0;
    return true;
}

void VaskXmlSchemaHandler::FreeText()
{
    delete[] m_text;
    m_text = nullptr;
    m_textCapacity = 0;
    m_textLength = 0;
}

void VaskXmlSchemaHandler::AppendText(const char* text, size_t length)
{
    if (!m_text && !StartText()) {
        return;
    }
    // With 204790 characters kept, a run of 20 adds only its first 10.
    size_t room = MAX_TEXT_LENGTH > m_textLength ? MAX_TEXT_LENGTH - m_textLength : 0;
    if (length > room) {
        length = room; // characters beyond the limit are dropped
    }
    if (length == 0) {
        return;
    }
    size_t needed = m_textLength + length + 1;
    size_t capacity = static_cast<size_t>(m_textCapacity);
    if (needed > capacity) {
        // Doubling keeps many small runs (text split at every newline or reference)
        // from copying the buffer once per run.
        size_t grown = capacity * 2 > needed ? capacity * 2 : needed;
        // The cap cannot make the buffer too small: length was cut to the room left, so needed is
        // at most kTextBufferLimit.
        if (grown > kTextBufferLimit) {
            grown = kTextBufferLimit;
        }
        char* bigger = new (std::nothrow) char[grown];
        if (!bigger) {
            FreeText();
            Abort(VASK_ERR_NO_MEMORY);
            return;
        }
        // The extra byte copies the NUL, so the new buffer is terminated before the run is added.
        memcpy(bigger, m_text, m_textLength + 1);
        delete[] m_text;
        m_text = bigger;
        m_textCapacity = static_cast<int>(grown);
    }
    memcpy(m_text + m_textLength, text, length);
    m_textLength += length;
    m_text[m_textLength] = '\0';
}

// One element's text may arrive in several runs; each is appended until EndElement takes the
// buffer.
PplStatus VaskXmlSchemaHandler::Characters(void*, const char* text, int length)
{
    if (m_aborted || m_documentError != VASK_OK || !m_current ||
        m_current->GetType() != VaskXmlSchemaElement::TYPE_TEXT || !text || length <= 0) {
        return 0;
    }
    AppendText(text, static_cast<size_t>(length));
    return 0;
}

// Undoes StartElement in the same order: depth first, then the skip count, and the stacks only for
// a matched element.
PplStatus VaskXmlSchemaHandler::EndElement(void*, const char* name, unsigned long nameLength)
{
    if (m_aborted || m_documentError != VASK_OK) {
        return 0;
    }
    --m_depth;
    if (m_skip != 0) {
        --m_skip;
        return 0;
    }
    // The holder stands for the document, not for a row, so it is not reported or popped.
    if (!m_current || m_current == &m_holder || !name) {
        return 0;
    }
    NameParts parts;
    splitName(name, nameLength, &parts);
    // Tested while the element's namespace entry is still on the stack, so a prefix that the
    // element declared itself still counts as bound.
    if (!matchSchema(m_current, parts)) {
        return 0;
    }
    if (m_current->GetType() == VaskXmlSchemaElement::TYPE_TEXT) {
        // A text row nested in another one took the buffer; the reader still gets a text.
        if (!m_text && !StartText()) {
            return 0;
        }
        char* text = m_text;
        // The handler lets go of the buffer before the call, because the reader may delete it
        // there. The next text row allocates a new one.
        m_text = nullptr;
        m_textCapacity = 0;
        m_textLength = 0;
        LeaveElement(m_current->GetID(), name, text);
    } else if (m_current->GetType() != VaskXmlSchemaElement::TYPE_ATTRIBUTE) {
        LeaveElement(m_current->GetID(), name, nullptr);
    }
    // Popped only after LeaveElement, so the reader can still ask for the current and parent names
    // during that call.
    m_nsStack->Pop();
    m_schemaStack->Pop(&m_current);
    if (!m_current) {
        m_current = &m_holder;
    }
    return 0;
}

PplStatus VaskXmlSchemaHandler::EndDocument(void*)
{
    // This callback does not test for an abort, so it has to check for a stack that the
    // constructor could not allocate.
    if (m_nsStack) {
        m_nsStack->Pop();
    }
    return 0;
}
