// Single-element XML writers over bounded pieces.
#include "UpnpCdsUtilXml.h"

#include "UpnpAvXmlWriterInternal.h"

// Writes single XML elements as text, each function building one UpnpAvXmlWriter over the caller's
// position and room and returning that writer's code. The pieces go out in document order: start
// tag, attributes, escaped value, end tag. Variants with a fixed number of attributes gather them
// in a local list, except the one-attribute form. The Make functions close their element, while
// the Open functions leave it open, so the caller has to write the end tag later.
int UpnpCdsUtilMakeXmlElem0Attr(char** pos, unsigned long* remaining, const char* tag, const char* value)
{
    return UpnpAvXmlWriter(pos, remaining).print("<%s>", tag).escaped(value).print("</%s>\n", tag).rc();
}

// Writes its single attribute directly instead of through a list. With tag "res", value "a", name1
// "id" and value1 "1" the text is <res id="1">a</res> and a line feed.
int UpnpCdsUtilMakeXmlElem1Attr(char** pos, unsigned long* remaining, const char* tag, const char* value,
                                const char* name1, const char* value1)
{
    UpnpAvXmlWriter w(pos, remaining);
    // The quotes are literal pieces around the escaped value. name1 is not escaped, so it must
    // already be a valid XML name.
    w.print("<%s", tag).print(" %s=\"", name1).escaped(value1).print("\">");
    return w.escaped(value).print("</%s>\n", tag).rc();
}

int UpnpCdsUtilMakeXmlElem2Attr(char** pos, unsigned long* remaining, const char* tag, const char* value,
                                const char* name1, const char* value1, const char* name2, const char* value2)
{
    // The casts only let the const strings initialise the attribute entries. The list is local and
    // is passed on as const, so it has to last no longer than the call below.
    const UpnpXmlAttribute list[] = {{const_cast<char*>(name1), const_cast<char*>(value1)},
                                     {const_cast<char*>(name2), const_cast<char*>(value2)}};
    // The value moves from fourth place to last in this call, behind the list.
    return UpnpCdsUtilMakeXmlElemNAttr(pos, remaining, tag, 2, list, value);
}

int UpnpCdsUtilMakeXmlElem3Attr(char** pos, unsigned long* remaining, const char* tag, const char* value,
                                const char* name1, const char* value1, const char* name2, const char* value2,
                                const char* name3, const char* value3)
{
    const UpnpXmlAttribute list[] = {{const_cast<char*>(name1), const_cast<char*>(value1)},
                                     {const_cast<char*>(name2), const_cast<char*>(value2)},
                                     {const_cast<char*>(name3), const_cast<char*>(value3)}};
    // The count is a literal and must match the entries of the list above; adding an attribute
    // means changing both.
    return UpnpCdsUtilMakeXmlElemNAttr(pos, remaining, tag, 3, list, value);
}

int UpnpCdsUtilOpenXmlElem2Attr(char** pos, unsigned long* remaining, const char* tag, const char* name1,
                                const char* value1, const char* name2, const char* value2)
{
    const UpnpXmlAttribute list[] = {{const_cast<char*>(name1), const_cast<char*>(value1)},
                                     {const_cast<char*>(name2), const_cast<char*>(value2)}};
    // Ends with a line feed, which UpnpCdsUtilOpenXmlElemNAttr does not write, so forwarding to
    // that function would change the output.
    return UpnpAvXmlWriter(pos, remaining).print("<%s", tag).attributes(2, list).print(">\n").rc();
}

int UpnpCdsUtilOpenXmlElem3Attr(char** pos, unsigned long* remaining, const char* tag, const char* name1,
                                const char* value1, const char* name2, const char* value2, const char* name3,
                                const char* value3)
{
    const UpnpXmlAttribute list[] = {{const_cast<char*>(name1), const_cast<char*>(value1)},
                                     {const_cast<char*>(name2), const_cast<char*>(value2)},
                                     {const_cast<char*>(name3), const_cast<char*>(value3)}};
    return UpnpAvXmlWriter(pos, remaining).print("<%s", tag).attributes(3, list).print(">\n").rc();
}

int UpnpCdsUtilOpenXmlElem4Attr(char** pos, unsigned long* remaining, const char* tag, const char* name1,
                                const char* value1, const char* name2, const char* value2, const char* name3,
                                const char* value3, const char* name4, const char* value4)
{
    const UpnpXmlAttribute list[] = {{const_cast<char*>(name1), const_cast<char*>(value1)},
                                     {const_cast<char*>(name2), const_cast<char*>(value2)},
                                     {const_cast<char*>(name3), const_cast<char*>(value3)},
                                     {const_cast<char*>(name4), const_cast<char*>(value4)}};
    // Same shape as the two- and three-attribute forms, line feed included; the literal 4 must
    // match the list.
    return UpnpAvXmlWriter(pos, remaining).print("<%s", tag).attributes(4, list).print(">\n").rc();
}

// Puts nothing after the ">", so the caller can continue with text directly inside the element
// without a stray line feed becoming part of its content.
int UpnpCdsUtilOpenXmlElemNAttr(char** pos, unsigned long* remaining, const char* tag, int n,
                                const UpnpXmlAttribute* attributes)
{
    return UpnpAvXmlWriter(pos, remaining).print("<%s", tag).attributes(n, attributes).print(">").rc();
}

int UpnpCdsUtilMakeXmlElemNAttr(char** pos, unsigned long* remaining, const char* tag, int n,
                                const UpnpXmlAttribute* attributes, const char* value)
{
    // One writer serves both statements below, so the code returned at the end stands for the
    // whole element and not just for its tail.
    UpnpAvXmlWriter w(pos, remaining);
    w.print("<%s", tag).attributes(n, attributes).print(">");
    return w.escaped(value).print("</%s>\n", tag).rc();
}
