// The reader of the Java UpdateTagValue object (one tag list of an UpdateObject) and the
// builder of the tag/value list sent for it. Every length comes from the Java arrays
// themselves, so no element is read out of range and no exception is left pending.
#ifndef PIRL_UPLOAD_UTIL_H
#define PIRL_UPLOAD_UTIL_H

#include <jni.h>

#include <memory>

class UpnpCdsTagValueList;

// The native form of one tag list. Texts are standard UTF-8 copies; a missing one is null.
struct PirlUploadTags {
    enum { MAX_ATTRIBUTES = 5 };
    struct Tag {
        std::unique_ptr<char[]> name;
        std::unique_ptr<char[]> value;
        std::unique_ptr<char[]> attrCount; // decimal text
        std::unique_ptr<char[]> attrNames[MAX_ATTRIBUTES];
        std::unique_ptr<char[]> attrValues[MAX_ATTRIBUTES];
        int attrSlots = 0; // pairs read: the shorter of the two rows, at most MAX_ATTRIBUTES
    };
    int count = 0; // entries of tags
    std::unique_ptr<Tag[]> tags;
};

class PirlUploadUtil
{
  public:
    enum {
        OK = 0,
        MISSING = 3, // a class or field missing (or an allocation failed)
    };
    // mTagCount into *count: OK, or MISSING with *count -1.
    static int ParseCount(JNIEnv* env, jobject obj, int* count);
    // The arrays of the object into out for at most count tags (count not negative): OK, or
    // MISSING. The tag count becomes the least of count and the lengths of the arrays given.
    static int Parse(JNIEnv* env, jobject obj, int count, PirlUploadTags& out);
};

// Builds the list of the tags (label names it in the log): a tag without name is skipped, and
// so is an attribute pair without name; a tag has the least of its mAttrCount number (0 when
// not a plain decimal number), 5 and the pairs given. *out becomes the list's (delete it);
// the result is the number of tags it holds, or -1 when it could not be made.
int inputTagValue(const char* label, const PirlUploadTags& tags, UpnpCdsTagValueList** out);

#endif
