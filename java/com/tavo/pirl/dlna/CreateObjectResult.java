package com.tavo.pirl.dlna;

/** The object id and DIDL-Lite result of a CreateObject, made by the library. */
public class CreateObjectResult {
    public String mObjectId;
    public String mResult;

    public CreateObjectResult(String objectId, String result) {
        mObjectId = objectId;
        mResult = result;
    }
}
