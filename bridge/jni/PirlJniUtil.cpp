// The JNI helpers of the bridge. Every lookup is made on the class the caller passes, at each
// call; a failed lookup or a Java exception is cleared here so the native can go on.
#include "PirlJniUtil.h"
#include "PirlJniUtilInternal.h"

#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <new>

#include "PirlJniCompat.h"
#include "PirlJniLoad.h"
#include "PirlJniLog.h"

namespace
{

const char* const STRING_SIG = "Ljava/lang/String;";

// Length of the well-formed UTF-8 sequence at p (n bytes left) and its code point; 0 when
// the bytes there do not begin one (stray continuation, cut, overlong, surrogate, > U+10FFFF).
int DecodeUtf8(const unsigned char* p, size_t n, uint32_t* cp)
{
    // The caller must pass n of at least 1, since the lead byte is read unchecked.
    unsigned char b0 = p[0];
    if (b0 < 0x80) {
        *cp = b0;
        return 1;
    }
    int length;
    uint32_t c;
    // The range allowed for the second byte. Narrowing it for the lead bytes E0, ED, F0 and F4 is
    // enough to reject overlong forms, surrogates and values above U+10FFFF, so the finished code
    // point needs no further test.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII characters.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        c = b0 & 0x0F;
        if (b0 == 0xE0) {
            low = 0xA0; // overlong below U+0800
        } else if (b0 == 0xED) {
            high = 0x9F; // U+D800..U+DFFF
        }
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        c = b0 & 0x07;
        if (b0 == 0xF0) {
            low = 0x90; // overlong below U+10000
        } else if (b0 == 0xF4) {
            high = 0x8F; // above U+10FFFF
        }
    } else {
        return 0;
    }
    if (n < static_cast<size_t>(length)) {
        return 0;
    }
    for (int k = 1; k < length; ++k) {
        unsigned char b = p[k];
        if (k == 1 ? (b < low || b > high) : ((b & 0xC0) != 0x80)) {
            return 0;
        }
        // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82 and then
        // 0x20AC.
        c = (c << 6) | (b & 0x3F);
    }
    *cp = c;
    return length;
}

// True when text is modified UTF-8 that NewStringUTF accepts as it stands.
bool IsModifiedUtf8(const char* text)
{
    // This checks only the shape of the sequences. C0 80 and encoded surrogates pass, as modified
    // UTF-8 uses both, while a four-byte sequence (lead F0 and up) fails because modified UTF-8
    // has none.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        unsigned char b = *p;
        int more;
        if (b < 0x80) {
            more = 0;
        } else if ((b & 0xE0) == 0xC0) {
            more = 1;
        } else if ((b & 0xF0) == 0xE0) {
            more = 2;
        } else {
            return false;
        }
        ++p;
        for (int k = 0; k < more; ++k, ++p) {
            // A text that ends inside a sequence fails here, because its NUL is no continuation
            // byte; p therefore does not run past the terminator.
            if ((*p & 0xC0) != 0x80) {
                return false;
            }
        }
    }
    return true;
}

bool AnyNull(JNIEnv* env, jclass cls, jobject obj, const char* name)
{
    // env comes first in the shared argument check, and the callers run it before their first JNI
    // call.
    return env == nullptr || cls == nullptr || obj == nullptr || name == nullptr;
}

jmethodID FindMethod(JNIEnv* env, jclass cls, const char* name, const char* sig)
{
    // A failed lookup leaves NoSuchMethodError pending, and most JNI calls are not allowed while
    // an exception is pending. Clearing it before returning null lets the caller carry on with a
    // plain status code.
    jmethodID id = env->GetMethodID(cls, name, sig);
    if (id == nullptr) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Unknwon Error: %s() is not found\n", name);
    }
    return id;
}

jfieldID FindField(JNIEnv* env, jclass cls, const char* name, const char* sig)
{
    // The same contract as FindMethod for instance fields: null means not found, with no exception
    // left pending.
    jfieldID id = env->GetFieldID(cls, name, sig);
    if (id == nullptr) {
        PirlJniUtil::ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Unknwon Error: %s is not found\n", name);
    }
    return id;
}

// A Java setter that threw counts as a missing one: the value did not arrive.
int AfterCall(JNIEnv* env)
{
    return PirlJniUtil::ClearException(env) ? PIRL_ERR_FAILED : PIRL_ERR_NONE;
}

int SetString(JNIEnv* env, jclass cls, jobject obj, const char* name, const char* value, bool field,
              bool network)
{
    // The shared body of the three string setters. field chooses between storing into a field and
    // calling a setter that takes a String; network chooses strict UTF-8 decoding over NewJString.
    // A null value is refused, so these setters cannot set a Java string to null.
    if (AnyNull(env, cls, obj, name) || value == nullptr) {
        return PIRL_ERR_INVALID_ARG;
    }
    jmethodID method = nullptr;
    jfieldID fid = nullptr;
    if (field) {
        fid = FindField(env, cls, name, STRING_SIG);
    } else {
        method = FindMethod(env, cls, name, "(Ljava/lang/String;)V");
    }
    // Only one of the two ids was looked up, so both being null means that lookup failed. It comes
    // before the string is built, so a missing member costs no Java allocation and gives
    // PIRL_ERR_FAILED rather than PIRL_ERR_NOMEM.
    if (method == nullptr && fid == nullptr) {
        return PIRL_ERR_FAILED;
    }
    // The two conversions differ for text such as C0 80 or an encoded surrogate: NewJString hands
    // it to NewStringUTF, the strict one turns its bytes into U+FFFD.
    PirlLocalRef<jstring> s(env, network ? PirlJniUtil::NewJStringUTF8s(env, value)
                                         : PirlJniUtil::NewJString(env, value));
    if (!s) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "no memory\n");
        return PIRL_ERR_NOMEM;
    }
    if (field) {
        // Storing into a field runs no Java code, so there is no exception to look for afterwards,
        // unlike the setter call below.
        env->SetObjectField(obj, fid, s.get());
        return PIRL_ERR_NONE;
    }
    env->CallVoidMethod(obj, method, s.get());
    return AfterCall(env);
}

jintArray MakeIntArray(JNIEnv* env, const int* values, int count)
{
    // Returns a local reference that the caller must release, or null with the exception cleared.
    // count must not be negative; 0 gives an empty array and values is then not read, so it may be
    // null.
    jintArray array = env->NewIntArray(count);
    if (array == nullptr) {
        PirlJniUtil::ClearException(env);
        return nullptr;
    }
    if (count > 0) {
        env->SetIntArrayRegion(array, 0, count, reinterpret_cast<const jint*>(values));
        if (PirlJniUtil::ClearException(env)) {
            // The array is of no use half filled, and no caller would see the reference, so it is
            // dropped here.
            env->DeleteLocalRef(array);
            return nullptr;
        }
    }
    return array;
}

int CopyIntArray(JNIEnv* env, jintArray array, const char* name, int* buffer, int* count)
{
    // count goes in as the capacity of buffer and comes out as the number of ints copied. With a
    // capacity of 8, an array of 3 sets it to 3; an array of 9 gives PIRL_ERR_NOMEM, copies
    // nothing and leaves it at 8.
    if (array == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Unknwon Error: CallObjectMethod() failed\n");
        return PIRL_ERR_FAILED;
    }
    jsize length = env->GetArrayLength(array);
    if (length > *count) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "invalid size. pName=%s\n", name);
        return PIRL_ERR_NOMEM;
    }
    if (length > 0) {
        env->GetIntArrayRegion(array, 0, length, reinterpret_cast<jint*>(buffer));
        if (PirlJniUtil::ClearException(env)) {
            return PIRL_ERR_NOMEM;
        }
    }
    *count = length;
    return PIRL_ERR_NONE;
}

// Standard UTF-8 of a Java string in a new[] array (what every C caller and the network
// expect; the VM's own modified UTF-8 writes a character above U+FFFF as two surrogates and
// U+0000 as C0 80). A lone surrogate becomes U+FFFD; U+0000 has no place in a C string and
// gives PIRL_ERR_INVALID_ARG.
int CopyJavaString(JNIEnv* env, jstring s, char** out, size_t* outLength)
{
    // Two passes over the same units: the first measures, the second writes into an array of
    // exactly that size plus the NUL. On success the caller owns the array and frees it with
    // delete[]; on failure neither out nor outLength is written.
    jsize count = env->GetStringLength(s);
    const jchar* units = env->GetStringChars(s, nullptr);
    if (PirlJniUtil::ClearException(env) || units == nullptr) {
        return PIRL_ERR_NOMEM;
    }
    size_t length = PirlUtf8LengthOfUtf16(units, static_cast<size_t>(count));
    int status = PIRL_ERR_NONE;
    char* copy = nullptr;
    // SIZE_MAX is the mark for U+0000 in the text. It must be tested before length + 1 is
    // computed, which would wrap to 0.
    if (length == SIZE_MAX) {
        status = PIRL_ERR_INVALID_ARG;
    } else if ((copy = new (std::nothrow) char[length + 1]) == nullptr) {
        status = PIRL_ERR_NOMEM;
    } else {
        PirlEncodeUtf8(units, static_cast<size_t>(count), copy);
    }
    // The one release for each path that got the units, failures included, which is why the
    // branches above set status instead of returning.
    env->ReleaseStringChars(s, units);
    if (status != PIRL_ERR_NONE) {
        return status;
    }
    *out = copy;
    if (outLength != nullptr) {
        *outLength = length;
    }
    return PIRL_ERR_NONE;
}

// The code point at units[i] (i moves past a surrogate pair); a lone surrogate is U+FFFD.
uint32_t NextCodePoint(const jchar* units, size_t n, size_t* i)
{
    uint32_t u = units[*i];
    // The bound is tested before the next unit is read, so a high surrogate at the very end counts
    // as a lone one. i is left on the last unit used, and the caller's own ++i then moves on to
    // the next character.
    if (u >= 0xD800 && u <= 0xDBFF && *i + 1 < n && units[*i + 1] >= 0xDC00 && units[*i + 1] <= 0xDFFF) {
        ++*i;
        return 0x10000 + ((u - 0xD800) << 10) + (units[*i] - 0xDC00);
    }
    return u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u;
}

// The typed setters' shared steps: obj's setter name(sig) called with value (a plain JNI
// argument), or its field name of type sig stored through set.
template <class V>
int CallSetter(JNIEnv* env, jclass cls, jobject obj, const char* name, const char* sig, V value)
{
    if (AnyNull(env, cls, obj, name) || sig == nullptr) {
        return PIRL_ERR_INVALID_ARG;
    }
    // The method is looked up in cls but called on obj, so obj must be an instance of cls. sig
    // must describe one parameter matching V, because the variable-argument call below checks
    // neither its number nor its type.
    jmethodID method = FindMethod(env, cls, name, sig);
    if (method == nullptr) {
        return PIRL_ERR_FAILED;
    }
    env->CallVoidMethod(obj, method, value);
    return AfterCall(env);
}

template <class V>
int StoreField(JNIEnv* env, jclass cls, jobject obj, const char* name, const char* sig, V value,
               void (JNIEnv::*set)(jobject, jfieldID, V))
{
    // V is deduced from both value and set, so the two must agree exactly; that is why callers
    // cast their value to jint, jboolean or jobject first. sig has to name the same type as set,
    // such as "I" with SetIntField.
    if (AnyNull(env, cls, obj, name) || sig == nullptr) {
        return PIRL_ERR_INVALID_ARG;
    }
    jfieldID fid = FindField(env, cls, name, sig);
    if (fid == nullptr) {
        return PIRL_ERR_FAILED;
    }
    (env->*set)(obj, fid, value);
    return PIRL_ERR_NONE;
}

// The typed field getters' shared steps: obj's field name of type sig read through get, or
// fail when an argument or the field is missing.
template <class V>
V LoadField(JNIEnv* env, jclass cls, jobject obj, const char* name, const char* sig,
            V (JNIEnv::*get)(jobject, jfieldID), V fail)
{
    // The caller cannot tell a field that really holds the fail value from a failed read. An
    // object read this way is a local reference that passes to the caller.
    if (AnyNull(env, cls, obj, name) || sig == nullptr) {
        return fail;
    }
    jfieldID fid = FindField(env, cls, name, sig);
    return fid != nullptr ? (env->*get)(obj, fid) : fail;
}

} // namespace

size_t PirlUtf8LengthOfUtf16(const jchar* units, size_t n)
{
    // Counts the bytes PirlEncodeUtf8 will write without its NUL, and must keep the same
    // thresholds. The units 0041 00E9 20AC D83D DE00 give 1 + 2 + 3 + 4 = 10.
    size_t length = 0;
    for (size_t i = 0; i < n; ++i) {
        uint32_t cp = NextCodePoint(units, n, &i);
        if (cp == 0) {
            return SIZE_MAX;
        }
        length += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    }
    return length;
}

void PirlEncodeUtf8(const jchar* units, size_t n, char* out)
{
    // out needs room for the result of PirlUtf8LengthOfUtf16 plus one byte. That function must
    // have accepted the units first: a U+0000 would be written here as a zero byte and end the C
    // string early.
    unsigned char* p = reinterpret_cast<unsigned char*>(out);
    for (size_t i = 0; i < n; ++i) {
        uint32_t cp = NextCodePoint(units, n, &i);
        if (cp < 0x80) {
            *p++ = static_cast<unsigned char>(cp);
        } else if (cp < 0x800) {
            *p++ = static_cast<unsigned char>(0xC0 | (cp >> 6));
            *p++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *p++ = static_cast<unsigned char>(0xE0 | (cp >> 12));
            *p++ = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            *p++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        } else {
            *p++ = static_cast<unsigned char>(0xF0 | (cp >> 18));
            *p++ = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
            *p++ = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            *p++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        }
    }
    *p = '\0';
}

size_t PirlDecodeUtf8(const char* text, size_t n, jchar* units)
{
    // units needs room for n entries. That is always enough, since a sequence of one to three
    // bytes gives one unit, one of four bytes gives two, and a bad byte gives one.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    size_t length = 0;
    while (i < n) {
        uint32_t cp = 0;
        int used = DecodeUtf8(p + i, n - i, &cp);
        if (used == 0) {
            // Only one byte is skipped, so decoding picks up again at the next possible start. E2
            // 82 41 becomes U+FFFD, U+FFFD and "A", and the valid letter is not swallowed by the
            // broken sequence.
            units[length++] = 0xFFFD;
            i += 1;
        } else if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here; its upper ten bits 0x3D give D83D and its lower ten bits
            // 0x200 give DE00.
            cp -= 0x10000;
            units[length++] = static_cast<jchar>(0xD800 | (cp >> 10));
            units[length++] = static_cast<jchar>(0xDC00 | (cp & 0x3FF));
            i += 4;
        } else {
            units[length++] = static_cast<jchar>(cp);
            i += static_cast<size_t>(used);
        }
    }
    return length;
}

jstring NewStringUTF8s(JNIEnv* env, const char* text, int limit)
{
    if (env == nullptr || text == nullptr) {
        return nullptr;
    }
    // A limit above 0 is a number of bytes, not characters, and lets text without a NUL inside
    // that range be read. A character cut by it decodes to U+FFFD for each of its remaining bytes.
    // A limit of 0 or less means the whole text up to its NUL.
    size_t n = limit > 0 ? strnlen(text, static_cast<size_t>(limit)) : strlen(text);
    // The number of units is at most n, so this bound also keeps the cast to jsize below from
    // overflowing.
    if (n > static_cast<size_t>(INT_MAX)) {
        return nullptr;
    }
    // At least one unit is allocated, so an empty text still passes a real pointer to NewString
    // and gives an empty Java string, not null.
    std::unique_ptr<jchar[]> units(new (std::nothrow) jchar[n > 0 ? n : 1]);
    if (!units) {
        return nullptr;
    }
    size_t length = PirlDecodeUtf8(text, n, units.get());
    jstring s = env->NewString(units.get(), static_cast<jsize>(length));
    if (s == nullptr) {
        PirlJniUtil::ClearException(env);
    }
    return s;
}

JavaVM* PirlJniUtil::GetVM()
{
    return gVM;
}

JNIEnv* PirlJniUtil::GetJNIEnv(JavaVM* vm, int* attached)
{
    // Cleared first, so each failure path reports that nothing was attached.
    if (attached != nullptr) {
        *attached = 0;
    }
    if (vm == nullptr) {
        return nullptr;
    }
    JNIEnv* env = nullptr;
    // A thread the VM already knows gets its own environment and attached stays 0; such a thread
    // must not be detached by the caller, as Java code may still be running on it.
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) == JNI_OK) {
        return env;
    }
    // Reset so that the test below judges only what the attach call wrote.
    env = nullptr;
    if (PirlAttachCurrentThread(vm, &env) != JNI_OK || env == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "couldn't get JNIEnv\n");
        return nullptr;
    }
    // A 1 hands the caller a duty: this thread must call DetachVM when it has finished with env,
    // and before it ends. A caller that passes null for attached cannot learn of this.
    if (attached != nullptr) {
        *attached = 1;
    }
    return env;
}

JNIEnv* PirlJniUtil::GetJNIEnv(int* attached)
{
    return GetJNIEnv(gVM, attached);
}

int PirlJniUtil::DetachVM()
{
    // Works on the calling thread only, so it has to run on the thread that GetJNIEnv attached.
    // The result is 0 or 1, not a PIRL error code.
    if (gVM == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Unknwon Error: couldn't get JavaVM\n");
        return 1;
    }
    return gVM->DetachCurrentThread() == JNI_OK ? 0 : 1;
}

const char* PirlJniUtil::GetErrorString(pirl_error_t code)
{
    // The texts are literals, so the caller must not free them. A code without a case of its own
    // gives "PIRL_ERR_UNKNOWN" and never null.
    switch (code) {
    case PIRL_ERR_NONE:
        return "PIRL_ERR_NONE";
    case PIRL_ERR_NOTIMPL:
        return "PIRL_ERR_NOTIMPL";
    case PIRL_ERR_FAILED:
        return "PIRL_ERR_FAILED";
    case PIRL_ERR_FATAL:
        return "PIRL_ERR_FATAL";
    case PIRL_ERR_NOMEM:
        return "PIRL_ERR_NOMEM";
    case PIRL_ERR_NOBUFS:
        return "PIRL_ERR_NOBUFS";
    case PIRL_ERR_NOT_FOUND:
        return "PIRL_ERR_NOT_FOUND";
    case PIRL_ERR_NO_RESOURCE:
        return "PIRL_ERR_NO_RESOURCE";
    case PIRL_ERR_INVALID_ARG:
        return "PIRL_ERR_INVALID_ARG";
    case PIRL_ERR_INVALID_STATE:
        return "PIRL_ERR_INVALID_STATE";
    case PIRL_ERR_ACCES:
        return "PIRL_ERR_ACCES";
    case PIRL_ERR_PERM:
        return "PIRL_ERR_PERM";
    case PIRL_ERR_BADF:
        return "PIRL_ERR_BADF";
    case PIRL_ERR_FAULT:
        return "PIRL_ERR_FAULT";
    case PIRL_ERR_TIMEDOUT:
        return "PIRL_ERR_TIMEDOUT";
    case PIRL_ERR_INTR:
        return "PIRL_ERR_INTR";
    case PIRL_ERR_MEDIASTORE_ERROR:
        return "PIRL_ERR_MEDIASTORE_ERROR";
    default:
        return "PIRL_ERR_UNKNOWN";
    }
}

void PirlJniUtil::ThrowError(JNIEnv* env, pirl_error_t code)
{
    // On success a PirlException with the message and the code is pending when this returns.
    // Throwing does not leave the native: the caller should return to Java soon and make no
    // ordinary JNI calls before that. If a step fails, its exception is cleared and the Java
    // caller sees no error at all.
    if (env == nullptr) {
        return;
    }
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "try to throw exception. %d\n", static_cast<int>(code));
    char message[257];
    snprintf(message, sizeof(message), "Pirl Native Error:%d (%s)\n", static_cast<int>(code),
             GetErrorString(code));
    PirlLocalRef<jclass> cls(env, env->FindClass("com/tavo/pirl/dlna/PirlException"));
    if (!cls) {
        ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Unknwon Error: PirlException is not found\n");
        return;
    }
    // The Java class must keep a constructor taking (String, int) in that order.
    jmethodID init = env->GetMethodID(cls.get(), "<init>", "(Ljava/lang/String;I)V");
    if (init == nullptr) {
        ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Unknwon Error: Constructor of String is not found\n");
        return;
    }
    PirlLocalRef<jstring> text(env, NewJString(env, message));
    if (!text) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Unknwon Error: couldn't create jstring\n");
        return;
    }
    PirlLocalRef<jobject> error(env, env->NewObject(cls.get(), init, text.get(), static_cast<jint>(code)));
    if (!error) {
        ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Unknwon Error: couldn't create PirlException\n");
        return;
    }
    env->Throw(static_cast<jthrowable>(error.get()));
    PIRL_JNI_DLOG(ANDROID_LOG_DEBUG, "suucess to throw exception. %s\n", message);
}

bool PirlJniUtil::ClearException(JNIEnv* env)
{
    // True means that an exception was pending and is now gone, so callers use the result as the
    // failure test for the JNI call just made. Its type and message are lost.
    if (env == nullptr || !env->ExceptionCheck()) {
        return false;
    }
    env->ExceptionClear();
    return true;
}

int PirlJniUtil::NewCString(JNIEnv* env, jstring s, char** out)
{
    // The strict variant: a null string is an error here, while CreateCString turns it into "".
    // The text written to out belongs to the caller and is freed with delete[].
    if (env == nullptr || s == nullptr || out == nullptr) {
        return PIRL_ERR_INVALID_ARG;
    }
    return CopyJavaString(env, s, out, nullptr);
}

int PirlJniUtil::CreateCString(JNIEnv* env, jstring s, char** out)
{
    if (out == nullptr) {
        return PIRL_ERR_INVALID_ARG;
    }
    // A null string needs no env, so this works even when env is null. A string that is not null
    // goes on to NewCString, which refuses a null env. The empty text is allocated too, so the
    // caller can use delete[] on each successful result.
    if (s == nullptr || (env != nullptr && env->GetStringLength(s) == 0)) {
        char* empty = new (std::nothrow) char[1];
        if (empty == nullptr) {
            return PIRL_ERR_NOMEM;
        }
        empty[0] = '\0';
        *out = empty;
        return PIRL_ERR_NONE;
    }
    return NewCString(env, s, out);
}

int PirlJniUtil::GetCString(JNIEnv* env, jobject s, VaskString& out)
{
    if (env == nullptr || s == nullptr) {
        return PIRL_ERR_INVALID_ARG;
    }
    char* copy = nullptr;
    // s is declared as jobject but is cast without a check, so the caller must pass a
    // java.lang.String.
    int status = CopyJavaString(env, static_cast<jstring>(s), &copy, nullptr);
    if (status != PIRL_ERR_NONE) {
        return status;
    }
    // Takes ownership of the temporary text, so it is freed on both outcomes below. A null out
    // after the assignment is reported as PIRL_ERR_NOMEM.
    std::unique_ptr<char[]> owned(copy);
    out = owned.get();
    return out.IsNull() ? PIRL_ERR_NOMEM : PIRL_ERR_NONE;
}

jstring PirlJniUtil::NewJString(JNIEnv* env, const char* text)
{
    // Null comes back both for a null argument and for a failed allocation, with no exception
    // pending in either case.
    if (env == nullptr || text == nullptr) {
        return nullptr;
    }
    // NewStringUTF aborts the VM on bytes that are not modified UTF-8; such text is decoded.
    if (!IsModifiedUtf8(text)) {
        return NewStringUTF8s(env, text, 0);
    }
    jstring s = env->NewStringUTF(text);
    if (s == nullptr) {
        ClearException(env);
    }
    return s;
}

jstring PirlJniUtil::NewJStringUTF8s(JNIEnv* env, const char* text)
{
    // Skips the NewStringUTF route, so input is read strictly as standard UTF-8 whatever its form;
    // limit 0 takes the text up to its NUL.
    return NewStringUTF8s(env, text, 0);
}

jobject PirlJniUtil::NewDefaultObject(JNIEnv* env, const char* className, jclass* objectClass)
{
    *objectClass = nullptr;
    // env, className and objectClass must not be null, as they are used unchecked. className takes
    // the slash form, such as java/lang/String.
    PirlLocalRef<jclass> cls(env, env->FindClass(className));
    if (!cls) {
        ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: FindClass(%s)", className);
        return nullptr;
    }
    jmethodID ctor = env->GetMethodID(cls.get(), "<init>", "()V");
    if (ctor == nullptr) {
        ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: GetMethodID(<init>)");
        return nullptr;
    }
    PirlLocalRef<jobject> obj(env, env->NewObject(cls.get(), ctor));
    // The exception is tested first because a constructor that threw must be cleared even when no
    // object came back.
    if (ClearException(env) || !obj) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: NewObject()");
        return nullptr;
    }
    *objectClass = env->GetObjectClass(obj.get());
    if (*objectClass == nullptr) {
        ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: GetObjectClass()");
        return nullptr;
    }
    // release hands the object's local reference to the caller, who now holds two: the object and
    // objectClass. On each failure path the result is null and so is objectClass.
    return obj.release();
}

jobjectArray PirlJniUtil::CreateStringArray(JNIEnv* env, int n)
{
    // An n of 0 is valid and gives an empty array; null is kept for failures. The n elements start
    // out as null, and the caller fills them and owns the returned local reference.
    if (env == nullptr || n < 0) {
        return nullptr;
    }
    PirlLocalRef<jclass> cls(env, env->FindClass("java/lang/String"));
    if (!cls) {
        ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "createStringArray: ERROR: FindClass(java/lang/String) ");
        return nullptr;
    }
    jobjectArray array = env->NewObjectArray(n, cls.get(), nullptr);
    if (array == nullptr) {
        ClearException(env);
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "ERROR: NewObjectArray()");
    }
    return array;
}

int PirlJniUtil::SetCString2JObj(JNIEnv* env, jclass cls, jobject obj, const char* name, const char* value)
{
    return SetString(env, cls, obj, name, value, false, false);
}

int PirlJniUtil::SetCString2JObjField(JNIEnv* env, jclass cls, jobject obj, const char* name,
                                      const char* value)
{
    return SetString(env, cls, obj, name, value, true, false);
}

int PirlJniUtil::SetCString2JObjFieldUTF8s(JNIEnv* env, jclass cls, jobject obj, const char* name,
                                           const char* value)
{
    return SetString(env, cls, obj, name, value, true, true);
}

int PirlJniUtil::SetInt2JObj(JNIEnv* env, jclass cls, jobject obj, const char* name, int value)
{
    // "(I)V" fixes the Java setter to one int parameter and no result; a setter that returns a
    // value, such as a fluent one, is not found.
    return CallSetter(env, cls, obj, name, "(I)V", static_cast<jint>(value));
}

int PirlJniUtil::SetInt2JObjField(JNIEnv* env, jclass cls, jobject obj, const char* name, int value)
{
    return StoreField(env, cls, obj, name, "I", static_cast<jint>(value), &JNIEnv::SetIntField);
}

int PirlJniUtil::SetLong2JObj(JNIEnv* env, jclass cls, jobject obj, const char* name, jlong value)
{
    return CallSetter(env, cls, obj, name, "(J)V", value);
}

int PirlJniUtil::SetLong2JObjField(JNIEnv* env, jclass cls, jobject obj, const char* name, jlong value)
{
    return StoreField(env, cls, obj, name, "J", value, &JNIEnv::SetLongField);
}

int PirlJniUtil::SetBool2JObj(JNIEnv* env, jclass cls, jobject obj, const char* name, int value)
{
    // Any value other than 0 becomes JNI_TRUE, so 2 is not passed on as an invalid jboolean.
    return CallSetter(env, cls, obj, name, "(Z)V", value != 0 ? JNI_TRUE : JNI_FALSE);
}

int PirlJniUtil::SetBool2JObjField(JNIEnv* env, jclass cls, jobject obj, const char* name, int value)
{
    // The cast makes V jboolean, as SetBooleanField requires; the conditional alone may have type
    // int and the template would not match.
    return StoreField(env, cls, obj, name, "Z", static_cast<jboolean>(value != 0 ? JNI_TRUE : JNI_FALSE),
                      &JNIEnv::SetBooleanField);
}

int PirlJniUtil::SetJObj2JObj(JNIEnv* env, jclass cls, jobject obj, const char* name, const char* sig,
                              jobject value)
{
    // value may be null and then sets the Java property to null; only the other arguments are
    // checked. sig is the whole method signature here, but the bare type in SetJObj2JObjField.
    return CallSetter(env, cls, obj, name, sig, value);
}

int PirlJniUtil::SetJObj2JObjField(JNIEnv* env, jclass cls, jobject obj, const char* name, const char* sig,
                                   jobject value)
{
    return StoreField(env, cls, obj, name, sig, value, &JNIEnv::SetObjectField);
}

int PirlJniUtil::SetIntArray2JObj(JNIEnv* env, jclass cls, jobject obj, const char* name, const int* values,
                                  int count)
{
    // A null values is accepted together with a count of 0, which passes an empty Java array and
    // not null.
    if (AnyNull(env, cls, obj, name) || count < 0 || (values == nullptr && count > 0)) {
        return PIRL_ERR_INVALID_ARG;
    }
    // The array is built before the setter is looked up, so PIRL_ERR_NOMEM can be returned even
    // when the setter does not exist.
    PirlLocalRef<jintArray> array(env, MakeIntArray(env, values, count));
    if (!array) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "no memory\n");
        return PIRL_ERR_NOMEM;
    }
    return CallSetter(env, cls, obj, name, "([I)V", static_cast<jobject>(array.get()));
}

int PirlJniUtil::SetIntArray2JObjField(JNIEnv* env, jclass cls, jobject obj, const char* name,
                                       const int* values, int count)
{
    if (AnyNull(env, cls, obj, name) || count < 0 || (values == nullptr && count > 0)) {
        return PIRL_ERR_INVALID_ARG;
    }
    PirlLocalRef<jintArray> array(env, MakeIntArray(env, values, count));
    if (!array) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "no memory\n");
        return PIRL_ERR_NOMEM;
    }
    return StoreField(env, cls, obj, name, "[I", static_cast<jobject>(array.get()), &JNIEnv::SetObjectField);
}

int PirlJniUtil::SetStrArray2JObjField(JNIEnv* env, jclass cls, jobject obj, const char* name,
                                       const char* const* values, int count)
{
    if (AnyNull(env, cls, obj, name) || count < 0 || (values == nullptr && count > 0)) {
        return PIRL_ERR_INVALID_ARG;
    }
    // The lambda supplies the text for index i from the caller's array, which must stay valid
    // during this call. Any null result is reported as PIRL_ERR_NOMEM, and the field is not
    // touched then.
    PirlLocalRef<jobjectArray> array(env,
                                     PirlNewStringArray(env, count, [values](int i) { return values[i]; }));
    if (!array) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "SetStrArray2JObjField() failed. no memory.\n");
        return PIRL_ERR_NOMEM;
    }
    jfieldID fid = FindField(env, cls, name, "[Ljava/lang/String;");
    if (fid == nullptr) {
        return PIRL_ERR_FAILED;
    }
    env->SetObjectField(obj, fid, array.get());
    return PIRL_ERR_NONE;
}

int PirlJniUtil::GetJIntFromJObj(JNIEnv* env, jclass cls, jobject obj, const char* name)
{
    if (AnyNull(env, cls, obj, name)) {
        return -1;
    }
    jmethodID method = FindMethod(env, cls, name, "()I");
    if (method == nullptr) {
        return -1;
    }
    jint value = env->CallIntMethod(obj, method);
    // A getter that threw gives -1, as do a missing getter and a null argument. A Java method that
    // returns -1 looks the same to the caller.
    return ClearException(env) ? -1 : value;
}

int PirlJniUtil::GetJIntFromJObjField(JNIEnv* env, jclass cls, jobject obj, const char* name)
{
    return LoadField(env, cls, obj, name, "I", &JNIEnv::GetIntField, static_cast<jint>(PIRL_ERR_FAILED));
}

jlong PirlJniUtil::GetJLongFromJObjField(JNIEnv* env, jclass cls, jobject obj, const char* name)
{
    return LoadField(env, cls, obj, name, "J", &JNIEnv::GetLongField, static_cast<jlong>(PIRL_ERR_FAILED));
}

int PirlJniUtil::GetBoolFromJObj(JNIEnv* env, jclass cls, jobject obj, const char* name)
{
    if (AnyNull(env, cls, obj, name)) {
        return 0;
    }
    jmethodID method = FindMethod(env, cls, name, "()Z");
    if (method == nullptr) {
        return 0;
    }
    jboolean value = env->CallBooleanMethod(obj, method);
    // Each failure reads as false here, whereas GetBoolFromJObjField answers PIRL_ERR_FAILED;
    // callers of the two must not share one test.
    return ClearException(env) ? 0 : ConvertJBool2Int(value);
}

int PirlJniUtil::GetBoolFromJObjField(JNIEnv* env, jclass cls, jobject obj, const char* name)
{
    if (AnyNull(env, cls, obj, name)) {
        return PIRL_ERR_FAILED;
    }
    jfieldID fid = FindField(env, cls, name, "Z");
    // Three outcomes in one int: the converted boolean or PIRL_ERR_FAILED, so the result should
    // not be used directly as a condition.
    return fid != nullptr ? ConvertJBool2Int(env->GetBooleanField(obj, fid)) : PIRL_ERR_FAILED;
}

jobject PirlJniUtil::GetJObjFromJObj(JNIEnv* env, jclass cls, jobject obj, const char* name, const char* sig)
{
    if (AnyNull(env, cls, obj, name) || sig == nullptr) {
        return nullptr;
    }
    jmethodID method = FindMethod(env, cls, name, sig);
    if (method == nullptr) {
        return nullptr;
    }
    // The method is called without arguments, so sig must have an empty parameter list, such as
    // "()Ljava/lang/String;". The caller owns the returned local reference; null can mean a
    // failure or a getter that returned null.
    jobject value = env->CallObjectMethod(obj, method);
    if (ClearException(env)) {
        if (value != nullptr) {
            env->DeleteLocalRef(value);
        }
        return nullptr;
    }
    return value;
}

jobject PirlJniUtil::GetJObjFromJObjFiled(JNIEnv* env, jclass cls, jobject obj, const char* name,
                                          const char* sig)
{
    return LoadField(env, cls, obj, name, sig, &JNIEnv::GetObjectField, static_cast<jobject>(nullptr));
}

int PirlJniUtil::GetIntArrayFromJObj(JNIEnv* env, jclass cls, jobject obj, const char* name, int* buffer,
                                     int* count)
{
    if (AnyNull(env, cls, obj, name) || buffer == nullptr || count == nullptr) {
        return PIRL_ERR_INVALID_ARG;
    }
    jmethodID method = FindMethod(env, cls, name, "()[I");
    if (method == nullptr) {
        return PIRL_ERR_FAILED;
    }
    PirlLocalRef<jintArray> array(env, static_cast<jintArray>(env->CallObjectMethod(obj, method)));
    // Checked before the array is used, so a getter that threw is told apart from one that
    // returned null, though both end as PIRL_ERR_FAILED.
    if (ClearException(env)) {
        return PIRL_ERR_FAILED;
    }
    return CopyIntArray(env, array.get(), name, buffer, count);
}

int PirlJniUtil::GetIntArrayFromJObjField(JNIEnv* env, jclass cls, jobject obj, const char* name, int* buffer,
                                          int* count)
{
    if (AnyNull(env, cls, obj, name) || buffer == nullptr || count == nullptr) {
        return PIRL_ERR_INVALID_ARG;
    }
    jfieldID fid = FindField(env, cls, name, "[I");
    if (fid == nullptr) {
        return PIRL_ERR_FAILED;
    }
    PirlLocalRef<jintArray> array(env, static_cast<jintArray>(env->GetObjectField(obj, fid)));
    return CopyIntArray(env, array.get(), name, buffer, count);
}

int PirlJniUtil::GetStrArrayFromJObjField(JNIEnv* env, jclass cls, jobject obj, const char* name, char*** out,
                                          int* count)
{
    if (AnyNull(env, cls, obj, name) || out == nullptr || count == nullptr) {
        return PIRL_ERR_INVALID_ARG;
    }
    jfieldID fid = FindField(env, cls, name, "[Ljava/lang/String;");
    if (fid == nullptr) {
        return PIRL_ERR_FAILED;
    }
    // A field holding null is an error here, while an empty array succeeds with count 0 and a
    // real, zero-length pointer array that still has to be freed.
    PirlLocalRef<jobjectArray> array(env, static_cast<jobjectArray>(env->GetObjectField(obj, fid)));
    if (!array) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Unknwon Error: GetObjectField() failed\n");
        return PIRL_ERR_FAILED;
    }
    jsize length = env->GetArrayLength(array.get());
    char** strings = new (std::nothrow) char*[static_cast<size_t>(length)];
    if (strings == nullptr) {
        return PIRL_ERR_NOMEM;
    }
    int made = 0;
    int status = PIRL_ERR_NONE;
    for (; made < length; ++made) {
        // The element's reference belongs to one turn of the loop, so a long array does not pile
        // up local references, whose number is limited.
        PirlLocalRef<jstring> element(env,
                                      static_cast<jstring>(env->GetObjectArrayElement(array.get(), made)));
        if (ClearException(env) || !element) {
            PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Unknwon Error: GetObjectArrayElement() failed\n");
            status = PIRL_ERR_FAILED;
            break;
        }
        // made is raised only after a successful copy, so on a failure it equals the number of
        // texts to free. If the third of five fails, made is 2 and the cleanup deletes entries 0
        // and 1, leaving the unset ones alone.
        int copied = NewCString(env, element.get(), &strings[made]);
        if (copied != PIRL_ERR_NONE) {
            PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Unknwon Error: GetStringUTF8Chars() failed\n");
            status = PIRL_ERR_FAILED;
            break;
        }
    }
    if (status != PIRL_ERR_NONE) {
        for (int k = 0; k < made; ++k) {
            delete[] strings[k];
        }
        delete[] strings;
        // out and count are written only on success. The caller then frees each text and the array
        // itself with delete[].
        return status;
    }
    *out = strings;
    *count = length;
    return PIRL_ERR_NONE;
}

int PirlJniUtil::GetStrFromJObjField(JNIEnv* env, jclass cls, jobject obj, const char* name, char* buffer,
                                     unsigned size)
{
    if (AnyNull(env, cls, obj, name) || buffer == nullptr || size == 0) {
        return PIRL_ERR_INVALID_ARG;
    }
    jfieldID fid = FindField(env, cls, name, STRING_SIG);
    if (fid == nullptr) {
        return PIRL_ERR_FAILED;
    }
    PirlLocalRef<jstring> value(env, static_cast<jstring>(env->GetObjectField(obj, fid)));
    // A null field counts as an empty text. The conversion errors further down return without
    // writing to buffer, so its content is then unchanged.
    if (!value) {
        buffer[0] = '\0';
        return PIRL_ERR_NONE;
    }
    char* copy = nullptr;
    size_t length = 0;
    int status = CopyJavaString(env, value.get(), &copy, &length);
    if (status != PIRL_ERR_NONE) {
        return status;
    }
    std::unique_ptr<char[]> chars(copy);
    // The NUL needs a byte too, so a text of exactly size bytes is already too long. Cutting is
    // still a success and leaves only a log line.
    if (length >= size) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "%s is too long. sz=%u val=%s\n", name, size, chars.get());
        length = size - 1;
        // Never half a character: the cut text stays well-formed UTF-8.
        while (length > 0 && (static_cast<unsigned char>(chars[length]) & 0xC0) == 0x80) {
            // With size 5, the bytes 61 C3 A9 E2 82 AC are first cut at 4. Byte 4 is the
            // continuation 82, so the cut moves back to 3, where E2 begins a character, and 61 C3
            // A9 remains.
            --length;
        }
    }
    memcpy(buffer, chars.get(), length);
    buffer[length] = '\0';
    return PIRL_ERR_NONE;
}
