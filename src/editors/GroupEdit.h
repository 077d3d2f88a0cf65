#pragma once
#include "device/ChannelGroups.h"
#include "editors/EditorTable.h"

// The step another member of an edited channel's group takes under the page's rule: the
// edited channel's new step, or its own step moved as far as the edited fader moved (held
// within 0 to max). Pages without groups leave the member alone.
inline int MemberStep(GroupRule rule, int editedStep, int delta, int memberStep, int max)
{
    switch (rule) {
    case GroupRule::sameValue:
        return editedStep;
    case GroupRule::sameMovement:
        return ChannelGroups::MovedStep(memberStep, delta, max);
    case GroupRule::none:
        break;
    }
    return memberStep;
}
