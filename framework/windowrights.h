#pragma once
#include "common/userright.h"
#include <QList>
#include <QString>
#include <initializer_list>
#include <memory>

class QAbstractButton;

namespace vestra {

// One of the ten rights of a rights row (&TUserRight::pedit, …).
using RightBit = bool TUserRight::*;

// The right's name as the rights windows show it ("修改", "审核", …).
QString RightName(RightBit right);

// The rights an action of a window needs beyond opening the window, read for
// the signed-in user when the window starts. The windows that change costs
// (costing, closing, cost price maintenance) hold one: their buttons are
// enabled only with the rights, a held-back button says in its tooltip which
// right is missing, and the action itself refuses without them, whichever
// way it is started.
class WindowRights {
public:
    using Needs = std::initializer_list<RightBit>;

    // No rights until read.
    WindowRights() = default;
    // Reads the rights of CurrentRightsHolder for the form number.
    void read(const QString &formNo);

    bool holds(Needs needs) const;
    // "没有“修改”权限，…" for the rights of `needs` not held; empty when all are.
    QString missingText(Needs needs) const;
    // Enables the button when `enabled` and every right is held; without a
    // right its tooltip names the missing ones, otherwise it is cleared.
    void enable(QAbstractButton *button, bool enabled, Needs needs) const;
    // Throws forms::Refusal with missingText unless every right is held.
    void require(Needs needs) const;

private:
    std::unique_ptr<TUserRight> m_rights;
};

} // namespace vestra
