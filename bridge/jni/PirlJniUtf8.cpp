// Standard UTF-8 from the UTF-16 units of a Java string. The units are read with
// GetStringRegion in blocks, so nothing is pinned and no exception is left behind.
#include "PirlJniUtf8.h"

#include <stdint.h>
#include <string.h>

#include <new>
#include <string>

#include "PirlError.h"
#include "PirlJniLog.h"
#include "PirlJniUtil.h"

namespace
{

// Appends the UTF-8 of s to out, stopping before a character that would take out past limit
// bytes. PIRL_ERR_INVALID_ARG for U+0000.
int Encode(JNIEnv* env, jstring s, size_t limit, std::string& out)
{
    jsize length = env->GetStringLength(s);
    jchar units[256];
    jsize at = 0;
    jsize n = 0;
    jsize i = 0;
    while (i < length) {
        // units holds the n units that start at index at. A string of 300 units is read as 256
        // from index 0 and then 44 from index 256; the block is refilled once i has passed its
        // end.
        if (i - at >= n) {
            at = i;
            n = length - i < 256 ? length - i : 256;
            env->GetStringRegion(s, at, n, units);
            if (PirlJniUtil::ClearException(env)) {
                return PIRL_ERR_FAILED;
            }
        }
        uint32_t c = units[i - at];
        jsize used = 1;
        if (c == 0) {
            return PIRL_ERR_INVALID_ARG;
        }
        if (c >= 0xD800 && c <= 0xDBFF) {
            jchar low = 0;
            if (i + 1 < length) {
                if (i + 1 - at < n) {
                    low = units[i + 1 - at];
                } else {
                    // The high surrogate is the last unit of the block, so its partner is fetched
                    // alone. With the pair at 255 and 256, i then moves to 257 and the next block
                    // starts there, so the low half is not read again as a lone surrogate.
                    env->GetStringRegion(s, i + 1, 1, &low);
                    if (PirlJniUtil::ClearException(env)) {
                        return PIRL_ERR_FAILED;
                    }
                }
            }
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written below as
                // F0 9F 98 80.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                used = 2;
            } else {
                c = 0xFFFD;
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        char bytes[4];
        size_t k;
        if (c < 0x80) {
            bytes[0] = static_cast<char>(c);
            k = 1;
        } else if (c < 0x800) {
            bytes[0] = static_cast<char>(0xC0 | (c >> 6));
            bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
            k = 2;
        } else if (c < 0x10000) {
            bytes[0] = static_cast<char>(0xE0 | (c >> 12));
            bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
            k = 3;
        } else {
            bytes[0] = static_cast<char>(0xF0 | (c >> 18));
            bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
            k = 4;
        }
        // Running into the limit is a success: out keeps the whole characters that fit. Units
        // behind the cut are not examined, so a U+0000 there goes unreported.
        if (out.size() + k > limit) {
            break;
        }
        out.append(bytes, k);
        i += used;
    }
    return PIRL_ERR_NONE;
}

} // namespace

int PirlJniUtf8::NewCString(JNIEnv* env, jstring s, char** out)
{
    if (env == nullptr || s == nullptr || out == nullptr) {
        return PIRL_ERR_INVALID_ARG;
    }
    std::string text;
    // The largest size_t as limit means the text is not cut.
    int status = Encode(env, s, static_cast<size_t>(-1), text);
    if (status != PIRL_ERR_NONE) {
        return status;
    }
    char* copy = new (std::nothrow) char[text.size() + 1];
    if (copy == nullptr) {
        return PIRL_ERR_NOMEM;
    }
    memcpy(copy, text.c_str(), text.size() + 1);
    *out = copy;
    return PIRL_ERR_NONE;
}

int PirlJniUtf8::CopyCString(JNIEnv* env, jstring s, char* buffer, unsigned size)
{
    if (env == nullptr || buffer == nullptr || size == 0) {
        return PIRL_ERR_INVALID_ARG;
    }
    // Set before anything can fail in the conversion, so after a refused or unreadable string the
    // buffer holds "" and not its old content.
    buffer[0] = '\0';
    if (s == nullptr) {
        return PIRL_ERR_NONE;
    }
    std::string text;
    // One byte is kept back for the NUL, so the copy below writes at most size bytes. With size 1
    // the limit is 0 and a text without a leading U+0000 gives "".
    int status = Encode(env, s, size - 1, text);
    if (status != PIRL_ERR_NONE) {
        return status;
    }
    memcpy(buffer, text.c_str(), text.size() + 1);
    return PIRL_ERR_NONE;
}

int PirlJniUtf8::GetStrFromJObjField(JNIEnv* env, jclass cls, jobject obj, const char* name, char* buffer,
                                     unsigned size)
{
    if (env == nullptr || cls == nullptr || obj == nullptr || name == nullptr || buffer == nullptr ||
        size == 0) {
        return PIRL_ERR_INVALID_ARG;
    }
    // The lookup depends on cls being the class of obj or a superclass of it. When it fails,
    // buffer is left untouched, whereas a field holding null gives "" through CopyCString.
    jfieldID fid = env->GetFieldID(cls, name, "Ljava/lang/String;");
    if (fid == nullptr) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Unknwon Error: %s is not found\n", name);
        return PIRL_ERR_FAILED;
    }
    PirlLocalRef<jstring> value(env, static_cast<jstring>(env->GetObjectField(obj, fid)));
    return CopyCString(env, value.get(), buffer, size);
}
