package com.tavo.pirl.dlna.dms.streaming;

/** Makes the content handler of one streaming request for the URL it was made for. */
public interface PirlContentHandlerFactory {
    PirlContentHandler createContentHandler(String url);
}
