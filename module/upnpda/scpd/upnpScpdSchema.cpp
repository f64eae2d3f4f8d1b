// SCPD reading: actions with their arguments, state variables with their allowed values
// and ranges.
#include "upnpScpdSchema.h"

#include <new>

#include "UpnpScpd.h"
#include "UpnpStatus.h"

namespace
{
// Turns the parser's enter and leave events for an SCPD document into the target's actions,
// arguments, state variables and ranges. EnterElement creates an object when its element opens,
// setText fills the pending one, and LeaveElement hands it to its parent or deletes it if the
// parent refuses. A child closes before its parent, so the parent is still pending at the
// hand-over. The ids separate elements that share a name, such as "name" under action, argument
// and stateVariable, and run from 1 to 25 in step with the rows of the description table.
enum {
    ID_SCPD = 1,
    ID_SPEC_VERSION,
    ID_MAJOR,
    ID_MINOR,
    ID_ACTION_LIST,
    ID_ACTION,
    ID_ACTION_NAME,
    ID_ARGUMENT_LIST,
    ID_ARGUMENT,
    ID_ARGUMENT_NAME,
    ID_DIRECTION,
    ID_RETVAL,
    ID_RELATED_STATE_VARIABLE,
    ID_SERVICE_STATE_TABLE,
    ID_STATE_VARIABLE,
    ID_SEND_EVENTS,
    ID_VARIABLE_NAME,
    ID_DATA_TYPE,
    ID_DEFAULT_VALUE,
    ID_ALLOWED_VALUE_LIST,
    ID_ALLOWED_VALUE,
    ID_ALLOWED_VALUE_RANGE,
    ID_MINIMUM,
    ID_MAXIMUM,
    ID_STEP,
};
typedef VaskXmlSchemaElement E;
const unsigned int kTextSize = 31;
} // namespace

// The second value of a row is its parent's id, and the seventh equals the number of rows naming
// it as parent: stateVariable has 6, from sendEvents to allowedValueRange. Adding a row therefore
// means adjusting the parent's number as well as the 25 here, in the header and in s_tree.
const VaskXmlSchemaElement::nodeDesc upnpScpdSchema::m_aDesc[25] = {
    {ID_SCPD, 0, "scpd", E::TYPE_ELEMENT, 1, 1, 3, 0},
    {ID_SPEC_VERSION, ID_SCPD, "specVersion", E::TYPE_ELEMENT, 1, 1, 2, 0},
    {ID_MAJOR, ID_SPEC_VERSION, "major", E::TYPE_TEXT, 1, 1, 0, 0},
    {ID_MINOR, ID_SPEC_VERSION, "minor", E::TYPE_TEXT, 1, 1, 0, 0},
    {ID_ACTION_LIST, ID_SCPD, "actionList", E::TYPE_ELEMENT, 0, 1, 1, 0},
    {ID_ACTION, ID_ACTION_LIST, "action", E::TYPE_ELEMENT, 1, 0, 2, 40},
    {ID_ACTION_NAME, ID_ACTION, "name", E::TYPE_TEXT, 1, 1, 0, 0},
    {ID_ARGUMENT_LIST, ID_ACTION, "argumentList", E::TYPE_ELEMENT, 0, 1, 1, 0},
    {ID_ARGUMENT, ID_ARGUMENT_LIST, "argument", E::TYPE_ELEMENT, 1, 0, 4, 32},
    {ID_ARGUMENT_NAME, ID_ARGUMENT, "name", E::TYPE_TEXT, 1, 1, 0, 0},
    {ID_DIRECTION, ID_ARGUMENT, "direction", E::TYPE_TEXT, 1, 1, 0, 0},
    {ID_RETVAL, ID_ARGUMENT, "retval", E::TYPE_EMPTY, 0, 1, 0, 0},
    {ID_RELATED_STATE_VARIABLE, ID_ARGUMENT, "relatedStateVariable", E::TYPE_TEXT, 1, 1, 0, 0},
    {ID_SERVICE_STATE_TABLE, ID_SCPD, "serviceStateTable", E::TYPE_ELEMENT, 1, 1, 1, 0},
    {ID_STATE_VARIABLE, ID_SERVICE_STATE_TABLE, "stateVariable", E::TYPE_ELEMENT, 1, 0, 6, 64},
    {ID_SEND_EVENTS, ID_STATE_VARIABLE, "sendEvents", E::TYPE_ATTRIBUTE, 1, 1, 0, 0},
    {ID_VARIABLE_NAME, ID_STATE_VARIABLE, "name", E::TYPE_TEXT, 1, 1, 0, 0},
    {ID_DATA_TYPE, ID_STATE_VARIABLE, "dataType", E::TYPE_TEXT, 1, 1, 0, 0},
    {ID_DEFAULT_VALUE, ID_STATE_VARIABLE, "defaultValue", E::TYPE_TEXT, 0, 1, 0, 0},
    {ID_ALLOWED_VALUE_LIST, ID_STATE_VARIABLE, "allowedValueList", E::TYPE_ELEMENT, 0, 1, 1, 0},
    {ID_ALLOWED_VALUE, ID_ALLOWED_VALUE_LIST, "allowedValue", E::TYPE_TEXT, 1, 0, 0, 64},
    {ID_ALLOWED_VALUE_RANGE, ID_STATE_VARIABLE, "allowedValueRange", E::TYPE_ELEMENT, 0, 1, 3, 0},
    {ID_MINIMUM, ID_ALLOWED_VALUE_RANGE, "minimum", E::TYPE_TEXT, 1, 1, 0, 0},
    {ID_MAXIMUM, ID_ALLOWED_VALUE_RANGE, "maximum", E::TYPE_TEXT, 1, 1, 0, 0},
    {ID_STEP, ID_ALLOWED_VALUE_RANGE, "step", E::TYPE_TEXT, 0, 1, 0, 0},
};

namespace
{
// One tree serves every reader, since the table depends on neither the document nor the target.
VaskXmlSchemaTree::Shared s_tree(upnpScpdSchema::m_aDesc, 25);
} // namespace

// A null target is accepted: EnterElement then creates no action or state variable, hence no
// argument or range, and nothing is stored.
upnpScpdSchema::upnpScpdSchema(UpnpScpd* target)
    : VaskXmlSchema(kTextSize), m_target(target), m_action(nullptr), m_argument(nullptr), m_variable(nullptr),
      m_range(nullptr)
{
    SetDesc(s_tree);
}

upnpScpdSchema::~upnpScpdSchema()
{
    // LeaveElement clears each pointer after handing over or deleting its object, so what is left
    // here belongs to elements that were entered but not left, and nothing handed over is deleted
    // twice.
    delete m_action;
    delete m_argument;
    delete m_variable;
    delete m_range;
}

// Statuses other than the memory failure are ignored on purpose of the flow: a value that a setter
// refuses is lost alone, and the rest of the document is still read.
void upnpScpdSchema::check(int status)
{
    if (status == VASK_ERR_NO_MEMORY) {
        Abort(status);
    }
}

int upnpScpdSchema::EnterElement(int id, const char*, PplSaxAttrList*)
{
    switch (id) {
    case ID_ACTION:
        if (m_target) {
            // Normally null by now; the delete keeps an action from leaking if another one opens
            // before LeaveElement has cleared the pointer. The other cases do the same.
            delete m_action;
            m_action = new (std::nothrow) UpnpScpdAction();
            // The action can exist while memory it needs inside is missing. It then stays in
            // m_action, where the destructor still finds it.
            if (!m_action || !m_action->IsMemoryAllocated()) {
                Abort(VASK_ERR_NO_MEMORY);
            }
        }
        break;
    case ID_ARGUMENT:
        // An argument is made only inside a pending action. Without one the pointer stays null,
        // and the null checks in setText and LeaveElement skip its texts.
        if (m_action) {
            delete m_argument;
            m_argument = new (std::nothrow) UpnpScpdActionArgument();
            if (!m_argument) {
                Abort(VASK_ERR_NO_MEMORY);
            }
        }
        break;
    case ID_STATE_VARIABLE:
        if (m_target) {
            delete m_variable;
            m_variable = new (std::nothrow) UpnpScpdStateVariable();
            if (!m_variable) {
                Abort(VASK_ERR_NO_MEMORY);
            }
        }
        break;
    case ID_ALLOWED_VALUE_RANGE:
        if (m_variable) {
            delete m_range;
            m_range = new (std::nothrow) UpnpScpdAllowedValueRange();
            if (!m_range) {
                Abort(VASK_ERR_NO_MEMORY);
            }
        }
        break;
    // This element has no text to wait for: its presence is the whole information, so the flag is
    // set on entry.
    case ID_RETVAL:
        if (m_argument) {
            m_argument->SetRetVal(true);
        }
        break;
    default:
        break;
    }
    return 0;
}

// Gives the text to the pending object of its kind and drops it when there is none. It does not
// free the text, because LeaveElement calls it both with the parser's text and with buffers that
// LeaveElement must delete.
void upnpScpdSchema::setText(int id, const char* text)
{
    switch (id) {
    case ID_ACTION_NAME:
        if (m_action) {
            check(m_action->SetName(text));
        }
        break;
    case ID_ARGUMENT_NAME:
        if (m_argument) {
            check(m_argument->SetName(text));
        }
        break;
    case ID_DIRECTION:
        if (m_argument) {
            check(m_argument->SetDirection(text));
        }
        break;
    case ID_RELATED_STATE_VARIABLE:
        if (m_argument) {
            check(m_argument->SetRelatedStateVariable(text));
        }
        break;
    case ID_SEND_EVENTS:
        if (m_variable) {
            check(m_variable->SetEvented(text));
        }
        break;
    case ID_VARIABLE_NAME:
        if (m_variable) {
            check(m_variable->SetName(text));
        }
        break;
    case ID_DATA_TYPE:
        if (m_variable) {
            check(m_variable->SetDataType(text));
        }
        break;
    case ID_DEFAULT_VALUE:
        if (m_variable) {
            check(m_variable->SetDefaultValue(text));
        }
        break;
    case ID_ALLOWED_VALUE:
        // Allowed values go straight into the variable, so allowedValueList needs no object or
        // case of its own.
        if (m_variable) {
            check(m_variable->AddAllowedValue(text)); // the 65th and later are dropped
        }
        break;
    case ID_MINIMUM:
        if (m_range) {
            check(m_range->SetMinimum(text));
        }
        break;
    case ID_MAXIMUM:
        if (m_range) {
            check(m_range->SetMaximum(text));
        }
        break;
    case ID_STEP:
        if (m_range) {
            check(m_range->SetStep(text));
        }
        break;
    default:
        break;
    }
}

int upnpScpdSchema::LeaveElement(int id, const char*, const char* text)
{
    switch (id) {
    case ID_ACTION:
        // The target needs no null check, as EnterElement creates an action only when there is
        // one. On success the target owns the action, so the pointer is cleared without a delete.
        if (m_action && m_target->AddAction(m_action) != VASK_OK) {
            delete m_action; // the 41st and later, or no table
        }
        m_action = nullptr;
        break;
    case ID_ARGUMENT:
        // The action is still pending here, since its own end comes after those of its arguments.
        // An argument that the action does not take is deleted at once.
        if (m_argument && (!m_action || m_action->AddArgument(m_argument) != VASK_OK)) {
            delete m_argument;
        }
        m_argument = nullptr;
        break;
    case ID_STATE_VARIABLE:
        if (m_variable && m_target->AddStateVariable(m_variable) != VASK_OK) {
            delete m_variable;
        }
        m_variable = nullptr;
        break;
    case ID_ALLOWED_VALUE_RANGE:
        // The range goes to the variable before the variable goes to the target, so a variable
        // arrives there complete.
        if (m_range && (!m_variable || m_variable->SetAllowedValueRange(m_range) != VASK_OK)) {
            delete m_range;
        }
        m_range = nullptr;
        break;
    case ID_SEND_EVENTS:
        // An attribute's value belongs to the parser.
        if (text) {
            setText(id, text);
        }
        break;
    default:
        // Every other row that delivers a text is a text row: the buffer is ours.
        if (text) {
            setText(id, text);
            delete[] text;
        }
        break;
    }
    return 0;
}
