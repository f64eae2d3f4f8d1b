// Field transfer of the template instances. Texts come out of the VM as standard UTF-8, cut at
// a whole character, and go in through the sound UTF-8 decoder.
#include "PirlObjectTemplates.h"

#include <stdio.h>

namespace
{

// Reads the fields a record visits; stops at the first text that cannot be read.
struct Reader {
    // ReadRecord fills env, cls and obj by position in a braced initialiser, so their order here
    // must not change; status is left to its default.
    JNIEnv* env;
    jclass cls;
    jobject obj;
    // Stays 0 until a text fails, then keeps that call's code. ReadRecord returns it, because the
    // visit itself only passes a bool from field to field.
    int status = 0;

    // The size includes room for the terminator and comes from the record's own array, so the
    // accessor can cut a long text to fit the buffer.
    bool Text(const char* name, char* buffer, unsigned size)
    {
        status = PirlJniUtil::GetStrFromJObjField(env, cls, obj, name, buffer, size);
        if (status != 0) {
            PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "GetIntArrayFromJObjField() failed. ret=%d\n", status);
            return false;
        }
        return true;
    }
    // Reads a row of numbered Java fields into a two-dimensional array. N and W are deduced from
    // the array, so the record's declaration fixes both how many fields are read and how long each
    // may be. With the prefix "mX" and N = 3 the fields are mX0, mX1 and mX2.
    template <size_t N, size_t W> bool Texts(const char* prefix, char (&texts)[N][W])
    {
        for (size_t i = 0; i < N; ++i) {
            // Holds the prefix, the digits and the terminator. snprintf would cut a longer name,
            // and the lookup would then ask for a different field.
            char name[64];
            snprintf(name, sizeof(name), "%s%zu", prefix, i);
            if (!Text(name, texts[i], W)) {
                return false;
            }
        }
        return true;
    }
    // A missing number field reads as the accessor's 3, with nothing left pending.
    bool Int(const char* name, int32_t& value)
    {
        // The accessor has no error return, so this step cannot stop the visit and status is left
        // alone.
        value = PirlJniUtil::GetJIntFromJObjField(env, cls, obj, name);
        return true;
    }
    bool Long(const char* name, int64_t& value)
    {
        value = PirlJniUtil::GetJLongFromJObjField(env, cls, obj, name);
        return true;
    }
};

// Writes the fields a record visits; stops at the first that cannot be written.
struct Writer {
    JNIEnv* env;
    jclass cls;
    jobject obj;
    int status = 0;

    // The unnamed size keeps the signature equal to Reader's, so that one Visit of a record serves
    // both directions. The buffer must be terminated, since its length is not passed on.
    bool Text(const char* name, char* buffer, unsigned)
    {
        status = PirlJniUtil::SetCString2JObjFieldUTF8s(env, cls, obj, name, buffer);
        if (status != 0) {
            PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "SetCString2JObj() failed. ret=%d\n", status);
            return false;
        }
        return true;
    }
    // Builds the field names just as Reader::Texts does, counting from 0. The two must change
    // together, or a record would be written to other fields than it is read from.
    template <size_t N, size_t W> bool Texts(const char* prefix, char (&texts)[N][W])
    {
        for (size_t i = 0; i < N; ++i) {
            char name[64];
            snprintf(name, sizeof(name), "%s%zu", prefix, i);
            if (!Text(name, texts[i], W)) {
                return false;
            }
        }
        return true;
    }
    // The value is only read here; it is taken by reference to match Reader::Int. Unlike there, a
    // failure is reported and ends the visit.
    bool Int(const char* name, int32_t& value)
    {
        status = PirlJniUtil::SetInt2JObjField(env, cls, obj, name, value);
        if (status != 0) {
            PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "SetInt2JObjField() failed. ret=%d\n", status);
            return false;
        }
        return true;
    }
    bool Long(const char* name, int64_t& value)
    {
        status = PirlJniUtil::SetLong2JObjField(env, cls, obj, name, value);
        if (status != 0) {
            PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "SetLong2JObjField() failed. ret=%d\n", status);
            return false;
        }
        return true;
    }
};

// Lets the record name its own fields through Visit, which calls the Reader once per field. A
// nonzero result can leave the record partly filled, as the fields before the failing one have
// already been stored.
template <typename T> int ReadRecord(JNIEnv* env, jclass cls, jobject obj, T* record)
{
    // Checked before the visit because the handles go straight into field accesses, and the record
    // is dereferenced to start it.
    if (env == nullptr || cls == nullptr || obj == nullptr || record == nullptr) {
        return PIRL_ERR_INVALID_ARG;
    }
    Reader reader{env, cls, obj};
    record->Visit(reader);
    return reader.status;
}

// Counterpart of ReadRecord with the same null rules. Nothing is rolled back on failure: the Java
// object keeps the fields written before the one that failed.
template <typename T> int WriteRecord(JNIEnv* env, jclass cls, jobject obj, T* record)
{
    if (env == nullptr || cls == nullptr || obj == nullptr || record == nullptr) {
        return PIRL_ERR_INVALID_ARG;
    }
    Writer writer{env, cls, obj};
    record->Visit(writer);
    return writer.status;
}

// Frees both levels of a text array: each string, then the array of pointers. Both must come from
// new[]. A null array is accepted whatever the count, and a null element is harmless to delete[].
void FreeTexts(char** texts, int32_t count)
{
    if (texts == nullptr) {
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        delete[] texts[i];
    }
    delete[] texts;
}

} // namespace

// The record owns both arrays, so each count must match its array whenever the record is
// destroyed. GetJObjMember keeps to this by resetting pointer and count together.
PirlCdsInfo::~PirlCdsInfo()
{
    FreeTexts(names, nameCount);
    FreeTexts(values, valueCount);
}

// The record's type selects the WriteRecord instance, so the field list lives in PirlVideoObject's
// Visit and not here. The music and photo templates work the same way.
int PirlVideoObjectTemplate::SetJObjMember(JNIEnv* env, jclass& cls, jobject& obj, PirlVideoObject* record)
{
    return WriteRecord(env, cls, obj, record);
}

int PirlVideoObjectTemplate::GetJObjMember(JNIEnv* env, jclass& cls, jobject& obj, PirlVideoObject* record)
{
    return ReadRecord(env, cls, obj, record);
}

int PirlMusicObjectTemplate::SetJObjMember(JNIEnv* env, jclass& cls, jobject& obj, PirlMusicObject* record)
{
    return WriteRecord(env, cls, obj, record);
}

int PirlMusicObjectTemplate::GetJObjMember(JNIEnv* env, jclass& cls, jobject& obj, PirlMusicObject* record)
{
    return ReadRecord(env, cls, obj, record);
}

int PirlPhotoObjectTemplate::SetJObjMember(JNIEnv* env, jclass& cls, jobject& obj, PirlPhotoObject* record)
{
    return WriteRecord(env, cls, obj, record);
}

int PirlPhotoObjectTemplate::GetJObjMember(JNIEnv* env, jclass& cls, jobject& obj, PirlPhotoObject* record)
{
    return ReadRecord(env, cls, obj, record);
}

// Written out by hand because mPath is an integer array, for which Reader and Writer have no step.
// It stops at the first failure, so the Java object may already hold a new mPath when an error is
// returned.
int PirlQueryParamTemplate::SetJObjMember(JNIEnv* env, jclass& cls, jobject& obj, PirlQueryParam* record)
{
    if (record == nullptr) {
        return PIRL_ERR_INVALID_ARG;
    }
    int ret = PirlJniUtil::SetIntArray2JObjField(env, cls, obj, "mPath", record->mPath, 7);
    if (ret != 0) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "SetIntArray2JObjField() failed. ret=%d\n", ret);
        return ret;
    }
    // The second number is tried only if the first was stored. Both share the one log line below,
    // which therefore does not tell which of them failed.
    ret = PirlJniUtil::SetInt2JObjField(env, cls, obj, "mStartIndex", record->mStartIndex);
    if (ret == 0) {
        ret = PirlJniUtil::SetInt2JObjField(env, cls, obj, "mRequestCount", record->mRequestCount);
    }
    if (ret != 0) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "SetInt2JObjField() failed. ret=%d\n", ret);
    }
    return ret;
}

int PirlQueryParamTemplate::GetJObjMember(JNIEnv* env, jclass& cls, jobject& obj, PirlQueryParam* record)
{
    if (record == nullptr) {
        return PIRL_ERR_INVALID_ARG;
    }
    // The capacity of mPath, equal to the 7 elements SetJObjMember writes. It is passed by
    // address, so the accessor can change it.
    int count = 7;
    int ret = PirlJniUtil::GetIntArrayFromJObjField(env, cls, obj, "mPath", record->mPath, &count);
    if (ret != 0) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "GetIntArrayFromJObjField() failed. ret=%d\n", ret);
        return ret;
    }
    // These accessors give no status: a missing field yields the fallback value described at
    // Reader::Int, and the result is still 0.
    record->mStartIndex = PirlJniUtil::GetJIntFromJObjField(env, cls, obj, "mStartIndex");
    record->mRequestCount = PirlJniUtil::GetJIntFromJObjField(env, cls, obj, "mRequestCount");
    return 0;
}

// CDS records travel from Java to native code only, so this direction refuses without touching its
// arguments.
int PirlCdsInfoTemplate::SetJObjMember(JNIEnv*, jclass&, jobject&, PirlCdsInfo*)
{
    return PIRL_ERR_NOTIMPL;
}

// Can be called again on a used record, as the old arrays are freed before new ones are read. The
// two arrays are read independently, so nameCount and valueCount may differ.
int PirlCdsInfoTemplate::GetJObjMember(JNIEnv* env, jclass& cls, jobject& obj, PirlCdsInfo* record)
{
    if (record == nullptr) {
        return PIRL_ERR_INVALID_ARG;
    }
    // Pointer and count are cleared right after the free. If the read below fails without setting
    // them, the destructor finds an empty array rather than freeing the old one twice.
    FreeTexts(record->names, record->nameCount);
    record->names = nullptr;
    record->nameCount = 0;
    int ret =
        PirlJniUtil::GetStrArrayFromJObjField(env, cls, obj, "mName", &record->names, &record->nameCount);
    if (ret != 0) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "GetStrArrayFromJObjField() failed.(mName)");
        return ret;
    }
    // Reached only after the names were read. When mName fails, the record has lost its old names
    // but still holds its old values.
    FreeTexts(record->values, record->valueCount);
    record->values = nullptr;
    record->valueCount = 0;
    ret =
        PirlJniUtil::GetStrArrayFromJObjField(env, cls, obj, "mValue", &record->values, &record->valueCount);
    if (ret != 0) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "GetStrArrayFromJObjField() failed.(mValue)");
    }
    return ret;
}
