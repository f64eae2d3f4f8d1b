package com.tavo.pirl.dlna;

/** An app whose log switch is off. */
public class Log {
    public static boolean DEBUG = false;
}
