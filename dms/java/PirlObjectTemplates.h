// The instances of PirlJObjTemplate: the three media records the query bridge converts, and
// the query and CDS records, declared alike but not used by the server.
#ifndef PIRL_OBJECT_TEMPLATES_H
#define PIRL_OBJECT_TEMPLATES_H

#include "PirlJObjTemplate.h"
#include "PirlMediaObjects.h"

// Binds the record type to its Java class. The base gets the class name in the slash form that JNI
// class lookup uses, so moving or renaming the Java class means changing this string.
class PirlVideoObjectTemplate : public PirlJObjTemplate<PirlVideoObject>
{
  public:
    PirlVideoObjectTemplate() : PirlJObjTemplate("com/tavo/pirl/dlna/PirlVideoObject") {}
    // Copies native to Java; GetJObjMember goes the other way. Both return 0 on success.
    int SetJObjMember(JNIEnv* env, jclass& cls, jobject& obj, PirlVideoObject* record) override;
    int GetJObjMember(JNIEnv* env, jclass& cls, jobject& obj, PirlVideoObject* record) override;
};

class PirlMusicObjectTemplate : public PirlJObjTemplate<PirlMusicObject>
{
  public:
    PirlMusicObjectTemplate() : PirlJObjTemplate("com/tavo/pirl/dlna/PirlMusicObject") {}
    int SetJObjMember(JNIEnv* env, jclass& cls, jobject& obj, PirlMusicObject* record) override;
    int GetJObjMember(JNIEnv* env, jclass& cls, jobject& obj, PirlMusicObject* record) override;
};

class PirlPhotoObjectTemplate : public PirlJObjTemplate<PirlPhotoObject>
{
  public:
    PirlPhotoObjectTemplate() : PirlJObjTemplate("com/tavo/pirl/dlna/PirlPhotoObject") {}
    int SetJObjMember(JNIEnv* env, jclass& cls, jobject& obj, PirlPhotoObject* record) override;
    int GetJObjMember(JNIEnv* env, jclass& cls, jobject& obj, PirlPhotoObject* record) override;
};

// Differs from the media templates in that its fields are listed in the .cpp itself, since one of
// them is an integer array.
class PirlQueryParamTemplate : public PirlJObjTemplate<PirlQueryParam>
{
  public:
    PirlQueryParamTemplate() : PirlJObjTemplate("com/tavo/pirl/dlna/PirlQueryParam") {}
    int SetJObjMember(JNIEnv* env, jclass& cls, jobject& obj, PirlQueryParam* record) override;
    int GetJObjMember(JNIEnv* env, jclass& cls, jobject& obj, PirlQueryParam* record) override;
};

// Reads two string arrays into memory the record owns.
class PirlCdsInfoTemplate : public PirlJObjTemplate<PirlCdsInfo>
{
  public:
    // The Java class is CdsInfo, without the prefix its native record carries.
    PirlCdsInfoTemplate() : PirlJObjTemplate("com/tavo/pirl/dlna/CdsInfo") {}
    // Returns PIRL_ERR_NOTIMPL for any argument.
    int SetJObjMember(JNIEnv* env, jclass& cls, jobject& obj, PirlCdsInfo* record) override; // 2
    int GetJObjMember(JNIEnv* env, jclass& cls, jobject& obj, PirlCdsInfo* record) override;
};

#endif
