// The app's search mediator (com/tavo/pirl/dlna/PirlSearchMediator): a CDS Search is handed to
// it with the criteria and sort texts as data, and its result converted to native records.
#ifndef PIRL_DMS_SEARCH_CALLBACK_H
#define PIRL_DMS_SEARCH_CALLBACK_H

#include <jni.h>

#include "PirlMediaObjects.h"

class PirlDmsSearchCallback
{
  public:
    static PirlDmsSearchCallback* GetInstance(); // null when it cannot be made
    virtual ~PirlDmsSearchCallback() = default;

    int AddCallback(JNIEnv* env, jobject mediator); // 0; 10 registered already or null; 5
    int RemoveCallback(JNIEnv* env);                // 0; 10 when none is registered

    // Runs the search: 0; 9 for empty criteria (Java is not called), 10 without a mediator,
    // 3 when a JNI step or the mediator fails, 5 when the arguments cannot be made. The arrays
    // (delete[]) are set only for kinds Java returned; each count is at most its array's length.
    int Search(int const* path, char const* criteria, char const* sort, unsigned int start,
               unsigned int count, unsigned long* total, PirlVideoObject** videos, PirlMusicObject** musics,
               PirlPhotoObject** photos, long* numVideos, long* numMusics, long* numPhotos);

  private:
    PirlDmsSearchCallback() = default;
};

#endif
