// Reading UpdateTagValue objects field by field and turning them into tag/value lists.
#include "PirlUploadUtil.h"

#include <initializer_list>
#include <new>

#include "PirlJniLog.h"
#include "PirlJniUtil.h"
#include "PplString.h"
#include "UpnpAttributeList.h"
#include "UpnpCdsTagValueList.h"

namespace
{

// Copies a Java tag list into native memory and builds a UPnP tag/value list from the copy.
// ParseCount reads how many tags the object claims, Parse copies at most that many entries out of
// five parallel arrays, and inputTagValue works on the copies alone, without touching Java. A
// failed field lookup or element read has its exception cleared on the spot, because most JNI
// calls are not allowed while one is pending. An unreadable text just stays null, while a missing
// field ends the read.
jfieldID Field(JNIEnv* env, jclass cls, const char* name, const char* sig)
{
    jfieldID fid = env->GetFieldID(cls, name, sig);
    if (fid == nullptr) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "ERROR: GetFieldID(%s)", name);
        return nullptr;
    }
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "GOT in PirlUploadUtil: GetFieldID(%s)", name);
    return fid;
}

// A null array counts as empty, since GetArrayLength must not be given null.
jsize Length(JNIEnv* env, jobjectArray array)
{
    return array != nullptr ? env->GetArrayLength(array) : 0;
}

// Copies element i of a String[]; a null or unreadable element leaves the slot null.
void CopyElement(JNIEnv* env, jobjectArray array, jsize i, std::unique_ptr<char[]>& slot)
{
    PirlLocalRef<jstring> s(env, static_cast<jstring>(env->GetObjectArrayElement(array, i)));
    if (PirlJniUtil::ClearException(env) || !s) {
        return;
    }
    char* copy = nullptr;
    // On success the slot takes over the new array and later frees it with delete[]; on failure it
    // keeps its null.
    if (PirlJniUtil::NewCString(env, s.get(), &copy) == PIRL_ERR_NONE) {
        slot.reset(copy);
    }
}

// Copies at most max elements of row i of a String[][] into slots; the number read.
int CopyRow(JNIEnv* env, jobjectArray rows, jsize i, std::unique_ptr<char[]>* slots, int max)
{
    PirlLocalRef<jobjectArray> row(env, static_cast<jobjectArray>(env->GetObjectArrayElement(rows, i)));
    if (PirlJniUtil::ClearException(env) || !row) {
        return 0;
    }
    jsize n = env->GetArrayLength(row.get());
    // A longer row is cut: with max 5, a row of 7 gives 5 and a row of 3 gives 3. Elements left
    // null are counted too, so a name and its value keep the same index.
    int count = n < max ? static_cast<int>(n) : max;
    for (int j = 0; j < count; ++j) {
        CopyElement(env, row.get(), j, slots[j]);
    }
    return count;
}

} // namespace

// The number is passed on as Java holds it, so it can be negative or larger than the arrays; Parse
// refuses the first and cuts down the second.
int PirlUploadUtil::ParseCount(JNIEnv* env, jobject obj, int* count)
{
    *count = -1;
    if (env == nullptr || obj == nullptr) {
        return MISSING;
    }
    PirlLocalRef<jclass> cls(env, env->GetObjectClass(obj));
    if (!cls) {
        PirlJniUtil::ClearException(env);
        return MISSING;
    }
    jfieldID fid = Field(env, cls.get(), "mTagCount", "I");
    if (fid == nullptr) {
        return MISSING;
    }
    *count = env->GetIntField(obj, fid);
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "PirlUploadUtil: mTagCount=%d", *count);
    return OK;
}

int PirlUploadUtil::Parse(JNIEnv* env, jobject obj, int count, PirlUploadTags& out)
{
    // The output is emptied first, so a MISSING result leaves no tags of an earlier read behind.
    out.count = 0;
    out.tags.reset();
    if (env == nullptr || obj == nullptr || count < 0) {
        return MISSING;
    }
    PirlLocalRef<jclass> cls(env, env->GetObjectClass(obj));
    if (!cls) {
        PirlJniUtil::ClearException(env);
        return MISSING;
    }
    const char* const names[] = {"mTag", "mTagValue", "mAttrCount", "mAttr", "mAttrValue"};
    const char* const sigs[] = {"[Ljava/lang/String;", "[Ljava/lang/String;", "[Ljava/lang/String;",
                                "[[Ljava/lang/String;", "[[Ljava/lang/String;"};
    jfieldID fids[5];
    for (int k = 0; k < 5; ++k) {
        fids[k] = Field(env, cls.get(), names[k], sigs[k]);
        if (fids[k] == nullptr) {
            return MISSING;
        }
    }
    PirlLocalRef<jobjectArray> tag(env, static_cast<jobjectArray>(env->GetObjectField(obj, fids[0])));
    PirlLocalRef<jobjectArray> value(env, static_cast<jobjectArray>(env->GetObjectField(obj, fids[1])));
    PirlLocalRef<jobjectArray> attrCount(env, static_cast<jobjectArray>(env->GetObjectField(obj, fids[2])));
    PirlLocalRef<jobjectArray> attr(env, static_cast<jobjectArray>(env->GetObjectField(obj, fids[3])));
    PirlLocalRef<jobjectArray> attrValue(env, static_cast<jobjectArray>(env->GetObjectField(obj, fids[4])));
    // Null arrays do not take part. With count 4 and lengths 4, 3, 4, null and 2, count becomes 2,
    // so index i is valid in each array present.
    for (jobjectArray array : {tag.get(), value.get(), attrCount.get(), attr.get(), attrValue.get()}) {
        if (array != nullptr && Length(env, array) < count) {
            count = Length(env, array);
        }
    }
    // Only the tag and value arrays are required, and only when there is something to read.
    // Without the attribute arrays the tags simply get no attributes.
    if (count > 0 && (!tag || !value)) {
        return MISSING;
    }
    if (count == 0) {
        return OK;
    }
    out.tags.reset(new (std::nothrow) PirlUploadTags::Tag[count]);
    if (!out.tags) {
        return MISSING;
    }
    out.count = count;
    for (int i = 0; i < count; ++i) {
        PirlUploadTags::Tag& t = out.tags[i];
        CopyElement(env, tag.get(), i, t.name);
        CopyElement(env, value.get(), i, t.value);
        if (attrCount) {
            CopyElement(env, attrCount.get(), i, t.attrCount);
        }
        int nameSlots = attr ? CopyRow(env, attr.get(), i, t.attrNames, PirlUploadTags::MAX_ATTRIBUTES) : 0;
        int valueSlots =
            attrValue ? CopyRow(env, attrValue.get(), i, t.attrValues, PirlUploadTags::MAX_ATTRIBUTES) : 0;
        t.attrSlots = nameSlots < valueSlots ? nameSlots : valueSlots;
    }
    return OK;
}

int inputTagValue(const char* label, const PirlUploadTags& tags, UpnpCdsTagValueList** out)
{
    *out = nullptr;
    // The unique_ptr deletes the list on each early return of -1, while *out stays null.
    std::unique_ptr<UpnpCdsTagValueList> list(new (std::nothrow) UpnpCdsTagValueList(tags.count));
    if (!list) {
        return -1;
    }
    for (int i = 0; i < tags.count; ++i) {
        const PirlUploadTags::Tag& t = tags.tags[i];
        if (!t.name) {
            PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "%s[%d]: no tag name, skipped", label, i);
            continue;
        }
        uint32_t wanted = 0;
        if (!t.attrCount || PplStrToUInt32(t.attrCount.get(), &wanted) != PPL_STATUS_OK) {
            wanted = 0;
        }
        UpnpXmlAttribute pairs[PirlUploadTags::MAX_ATTRIBUTES];
        int n = 0;
        // With an mAttrCount of "4" and 3 slots read, j runs from 0 to 2. If slot 1 has no name, n
        // ends at 2 and pairs has no gap.
        for (int j = 0; j < t.attrSlots && static_cast<uint32_t>(j) < wanted; ++j) {
            if (t.attrNames[j]) {
                pairs[n].name = t.attrNames[j].get();
                pairs[n].value = t.attrValues[j].get();
                ++n;
            }
        }
        std::unique_ptr<UpnpAttributeList> attributes;
        if (n > 0) {
            attributes.reset(new (std::nothrow) UpnpAttributeList(n, pairs));
            if (!attributes || !attributes->IsMemoryAllocated()) {
                return -1;
            }
        }
        std::unique_ptr<char[]> name(PplStrDup(t.name.get()));
        std::unique_ptr<char[]> value(t.value ? PplStrDup(t.value.get()) : nullptr);
        // A tag without a value is passed on with null; only a failed copy of a text that exists
        // ends the call.
        if (!name || (t.value && !value)) {
            return -1;
        }
        int rc = list->Add(name.get(), attributes.get(), value.get());
        if (rc != 0) {
            PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "%s[%d]: not added (%d)", label, i, rc);
            continue;
        }
        // The list owns the three objects only once Add has returned 0. After any other result the
        // unique_ptrs still own them and free them at the end of the iteration.
        name.release();
        attributes.release();
        value.release();
        PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "%s[%d]: %s with %d attributes", label, i, t.name.get(), n);
    }
    int count = list->GetCount();
    *out = list.release();
    return count;
}
