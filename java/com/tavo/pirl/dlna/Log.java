package com.tavo.pirl.dlna;

/** The library's log switch, read once when the library loads. */
public class Log {
    public static boolean DEBUG = true;
}
