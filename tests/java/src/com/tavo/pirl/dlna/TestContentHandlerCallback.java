package com.tavo.pirl.dlna;

import com.tavo.pirl.dlna.dms.streaming.PirlContentHandlerCallback;

/** The callback object the test app registers for its content handlers. */
public class TestContentHandlerCallback implements PirlContentHandlerCallback {
}
