/*
 * Maps each right member of a rights row to its displayed name and lets a window check a set of
 * needed rights against the row it reads for the signed-in user. `holds`, `enable` and `require`
 * all go through `missingText`, so a button's state, its tooltip and the refusal of the action
 * agree. Call `read` before relying on these checks: until it runs, every right in a non-empty
 * `needs` counts as missing.
 */
#include "windowrights.h"
#include "common/runtime.h"
#include "platform/forms/messages.h"
#include <QAbstractButton>
#include <QStringList>

namespace vestra {

QString RightName(RightBit right)
{
    static const struct {
        RightBit bit;
        const char16_t *name;
    } names[] = {{&TUserRight::psearch, u"查询"}, {&TUserRight::pinsert, u"新增"},   {&TUserRight::pedit, u"修改"},
                 {&TUserRight::pdelete, u"删除"}, {&TUserRight::pprint, u"打印"},    {&TUserRight::papprove, u"批准"},
                 {&TUserRight::pcheck, u"审核"},  {&TUserRight::pother1, u"价格权限"}, {&TUserRight::pother2, u"设计权限"},
                 {&TUserRight::pother3, u"备用权限"}};
    // Linear search over the ten entries; a member pointer not in the table yields an empty name.
    for (const auto &entry : names) {
        if (entry.bit == right)
            return QString::fromUtf16(entry.name);
    }
    return {};
}

void WindowRights::read(const QString &formNo)
{
    m_rights = std::make_unique<TUserRight>(CurrentRightsHolder, formNo);
}

bool WindowRights::holds(Needs needs) const
{
    return missingText(needs).isEmpty();
}

QString WindowRights::missingText(Needs needs) const
{
    QStringList missing;
    for (RightBit right : needs) {
        // With no rights row read, every needed right is reported, so nothing is allowed before
        // `read`.
        if (!m_rights || !(m_rights.get()->*right))
            missing << QStringLiteral("“%1”").arg(RightName(right));
    }
    if (missing.isEmpty())
        return {};
    // For example, missing `pedit` and `pcheck` gives “修改”、“审核” inside the sentence.
    return QStringLiteral("没有%1权限，不能执行此操作！\n请由系统管理员在“用户权限管理”中授予。")
        .arg(missing.join(QStringLiteral("、")));
}

void WindowRights::enable(QAbstractButton *button, bool enabled, Needs needs) const
{
    const QString missing = missingText(needs);
    button->setEnabled(enabled && missing.isEmpty());
    // An empty string clears any earlier tooltip once all the rights are held.
    button->setToolTip(missing);
}

void WindowRights::require(Needs needs) const
{
    const QString missing = missingText(needs);
    if (!missing.isEmpty())
        throw forms::Refusal(missing);
}

} // namespace vestra
