package com.tavo.pirl.dlna;

/** Runs a media search; the criteria are data, never SQL text. */
public interface PirlSearchMediator {
    PirlCdsSearchResult execute(int[] path, String criteria, int start, int count, String sort);
}
