package com.tavo.pirl.dlna;

import com.tavo.pirl.dlna.dms.system.PirlCdsActionFactory;
import com.tavo.pirl.dlna.dms.system.PirlCdsCreateObject;

/** The test app's CDS action factory; its mode scripts a throwing or an empty factory. */
public class TestCdsActionFactory implements PirlCdsActionFactory
{
    public enum Mode { NORMAL, THROW, NULL_RESULT }

    public volatile Mode mode = Mode.NORMAL;
    public volatile int made;
    public volatile TestCdsCreateObject last;

    @Override
    public PirlCdsCreateObject createCdsCreateObject()
    {
        switch (mode) {
        case THROW:
            throw new IllegalStateException("no create-object handler");
        case NULL_RESULT:
            return null;
        default:
            ++made;
            last = new TestCdsCreateObject();
            return last;
        }
    }
}
