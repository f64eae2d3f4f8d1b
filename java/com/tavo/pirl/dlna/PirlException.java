package com.tavo.pirl.dlna;

/** An error of the native library, with its code. */
public class PirlException extends Exception {
    private static final long serialVersionUID = 1L;
    private final int mCode;

    public PirlException(String message, int code) {
        super(message);
        mCode = code;
    }

    public int getCode() {
        return mCode;
    }
}
