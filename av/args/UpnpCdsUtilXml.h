// Writers of single XML elements at a write position with a remaining room (both advanced;
// the room counts the terminator). Values are XML-escaped, names written as given. A piece
// that does not fit terminates the buffer at its last byte, leaves no room and gives 7004;
// the text is always terminated. Null values are written as "".
#ifndef UPNP_CDS_UTIL_XML_H
#define UPNP_CDS_UTIL_XML_H

#include "UpnpXmlAttributeList.h"

// <tag [attributes]>value</tag> and a line feed.
int UpnpCdsUtilMakeXmlElem0Attr(char** pos, unsigned long* remaining, const char* tag, const char* value);
int UpnpCdsUtilMakeXmlElem1Attr(char** pos, unsigned long* remaining, const char* tag, const char* value,
                                const char* name1, const char* value1);
int UpnpCdsUtilMakeXmlElem2Attr(char** pos, unsigned long* remaining, const char* tag, const char* value,
                                const char* name1, const char* value1, const char* name2, const char* value2);
int UpnpCdsUtilMakeXmlElem3Attr(char** pos, unsigned long* remaining, const char* tag, const char* value,
                                const char* name1, const char* value1, const char* name2, const char* value2,
                                const char* name3, const char* value3);
// <tag attributes> and a line feed.
int UpnpCdsUtilOpenXmlElem2Attr(char** pos, unsigned long* remaining, const char* tag, const char* name1,
                                const char* value1, const char* name2, const char* value2);
int UpnpCdsUtilOpenXmlElem3Attr(char** pos, unsigned long* remaining, const char* tag, const char* name1,
                                const char* value1, const char* name2, const char* value2, const char* name3,
                                const char* value3);
int UpnpCdsUtilOpenXmlElem4Attr(char** pos, unsigned long* remaining, const char* tag, const char* name1,
                                const char* value1, const char* name2, const char* value2, const char* name3,
                                const char* value3, const char* name4, const char* value4);
// <tag n attributes>, no line feed; and the same followed by value</tag> and a line feed.
int UpnpCdsUtilOpenXmlElemNAttr(char** pos, unsigned long* remaining, const char* tag, int n,
                                const UpnpXmlAttribute* attributes);
int UpnpCdsUtilMakeXmlElemNAttr(char** pos, unsigned long* remaining, const char* tag, int n,
                                const UpnpXmlAttribute* attributes, const char* value);

#endif
