package com.tavo.pirl.dlna.dms.streaming;

/** Handed to a content handler; the library calls nothing on it. */
public interface PirlContentHandlerCallback {
}
