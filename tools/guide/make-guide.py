#!/usr/bin/env python3
"""Writes the user guide (guide/*.html) from the texts below. A picture
appears on a page when guide/images holds it. The pictures are taken on a
1366x768 screen with a window manager, e.g.
    Xvfb :11 -screen 0 1366x768x24 &  DISPLAY=:11 openbox &
    DISPLAY=:11 build-test/tests/setup/guide_screens guide/images
and setup-done.png with a shop user's home (a private /home keeps other
users' folders out of the folder tree):
    DISPLAY=:11 unshare -m sh -c 'mount -t tmpfs none /home &&
        mkdir -p /home/dianzhang && build-test/tests/setup/setup_screens /tmp/s /home/dianzhang'
then run this script with the guide folder."""
import os, sys
out = sys.argv[1]
pages = [
 ("first-start.html", "首次使用"),
 ("master-data.html", "建立基础资料"),
 ("users.html", "操作员、权限与密码"),
 ("receiving.html", "进货入库"),
 ("selling.html", "销售开单"),
 ("transferring.html", "仓库调拨"),
 ("counting.html", "库存盘点"),
 ("month-end.html", "月末结帐"),
 ("reports.html", "查询与报表"),
 ("backup.html", "数据备份与恢复"),
 ("workstations.html", "增加工作站"),
]
TITLE = "衡衣服装鞋业进销存管理软件操作手册"
def fig(name, caption):
    if not os.path.exists(os.path.join(out, "images", name)):
        return ""
    # A click on a picture shows it at its full size.
    return (f'<figure><a href="images/{name}"><img src="images/{name}" alt="{caption}"></a>'
            f'<figcaption>图：{caption}（单击图片看原大小）</figcaption></figure>\n')
def page(i, body):
    fname, title = pages[i]
    prev = f'<a href="{pages[i-1][0]}">← {pages[i-1][1]}</a>' if i > 0 else '<span></span>'
    nxt = f'<a href="{pages[i+1][0]}">{pages[i+1][1]} →</a>' if i + 1 < len(pages) else '<span></span>'
    html = f'''<!DOCTYPE html>
<html lang="zh-CN">
<head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title} - {TITLE}</title><link rel="stylesheet" href="style.css"></head>
<body>
<header><a href="index.html">{TITLE}</a></header>
<main>
<h1>{i+1}. {title}</h1>
{body}
<nav class="pages">{prev}<a href="index.html">目录</a>{nxt}</nav>
</main>
</body>
</html>
'''
    open(os.path.join(out, fname), "w", encoding="utf-8").write(html)

B = []
B.append(f'''<p>本章说明怎样安装软件、第一次打开时要做的事，以及以后每天开机时的登录。</p>
<h2>安装软件</h2>
<p>软件有两种安装方法，选一种即可：</p>
<ul>
<li><b>Debian 软件包</b>（<code>vestra_….deb</code>）：在终端中执行 <code>sudo apt install ./vestra_*.deb</code>（把文件名换成您拿到的文件）。
装好后，应用程序菜单的“办公”中有“衡衣服装鞋业管理软件”和“衡衣服装鞋业进销存管理软件操作手册”两项；也可以在终端中输入 <code>vestra</code> 打开软件。
软件包只装程序，第一次打开软件时再建立店里的帐套（见下一节）。</li>
<li><b>安装程序</b>（一个文件，不需要另外安装其他软件）：双击它，选择安装位置（软件会在所选文件夹下建立“衡衣服装鞋业管理软件”文件夹），在“数据库”中选择：
单机使用选“内置数据库（单机使用）”；多台电脑共用一个数据库时，在做服务器的电脑上选“PostgreSQL 数据库服务器（多台电脑共用）”
（安装前先在终端中执行 <code>sudo apt install postgresql</code>，再执行 <code>sudo -u postgres createuser --createdb --createrole 您的登录名</code>；
服务器地址空白表示本机，管理角色空白表示您的登录名，数据库名称可以不改）；
其他电脑选“加入店里已有的服务器（用连接文件）”，选择服务器电脑导出的连接文件并输入口令（见“增加工作站”一章）。
按 <span class="button">开始安装</span>，安装过程中为管理员（用户编号 admin）设置登录密码。装好后桌面和应用程序菜单中各有软件和操作手册两个图标。</li>
</ul>
{fig("setup-done.png", "安装完成后的安装窗口")}
<h2>第一次打开：建立帐套</h2>
<p>一个<b>帐套</b>就是一家店的全部数据（一个数据库）。用安装程序安装时帐套已经建好，可以直接登录。用软件包安装时，第一次打开软件会先出现“选择服务器连接”窗口，里面还没有帐套：</p>
<ol>
<li>按 <span class="button">新建</span>，打开“数据库连接设置”。</li>
<li>“帐套名称”填店名（例如“衡衣服装鞋业”）。单机使用时“数据库类型”选“本地数据库”，“服务名称”保留“.”（数据保存在您的用户文件夹中），“数据库”是数据文件的名称，不存在时自动新建。
店里已经有数据库服务器时，选“PostgreSQL 服务器”并填写服务器地址、数据库、用户和密码，或者回到上一个窗口按 <span class="button">导入</span> 导入服务器电脑导出的连接文件。</li>
<li>按 <span class="button">确定</span>。新建的帐套还没有密码，软件请您设置管理员（admin）的密码，并填写“系统启用日期”：成本核算和月结从这个日期所在的月份开始，一般填开始用软件的那个月的第一天。</li>
<li>回到“选择服务器连接”，选中帐套，按 <span class="button">选择</span>，出现登录窗口。</li>
</ol>
{fig("profiles.png", "第一次打开时的“选择服务器连接”窗口")}
{fig("admin-password.png", "为新帐套设置管理员密码")}
<div class="note">管理员密码请牢记，并写下来放在安全的地方。其他员工的密码忘记时管理员可以重设（见“操作员、权限与密码”一章）。</div>
<h2>登录</h2>
<ol>
<li>打开“衡衣服装鞋业管理软件”。软件先连接数据库，然后显示登录窗口。</li>
<li>在“操作员”中输入您的用户编号（管理员是 <kbd>admin</kbd>），按 <kbd>Enter</kbd>，软件显示姓名。</li>
<li>输入密码，按 <span class="button">登录</span>。当天第一次登录时软件记下上班时间（考勤）。</li>
</ol>
{fig("login.png", "登录窗口")}
<div class="tip">登录窗口下方显示正在使用的帐套。有多个帐套（例如总店和分店）时，按 <span class="button">选择服务器</span> 换一个帐套。</div>
<h2>主窗口</h2>
<p>登录后打开主窗口。上方是菜单和常用按钮，中间的“软件主窗口”上是每天工作的流程：商品流转（入库单 → 调拨单 → 销售单）、库存盘点、期末结算，右边是常用报表，下方是基础资料。
单击图标就打开对应的窗口。菜单里只显示您有权使用的窗口。</p>
{fig("main.png", "主窗口")}
<p>随时可以在菜单“帮助”中选“帮助主题”打开本手册。</p>
<div class="note">第一次使用时，请按下一章建立仓库、尺码、颜色和货品等基础资料并录入期初库存，再按第 3 章为员工建立登录帐号，然后开始开单。</div>
''')
B.append(f'''<p>开单之前要先建立基础资料。它们都在“基础设置”菜单中，建立一次，以后只在有变化时修改。</p>
<h2>建立的顺序</h2>
<ol>
<li><b>仓库、部门、单位</b>：每个门店或仓库建一个仓库。</li>
<li><b>尺码、颜色</b>，然后在“尺码颜色组设置”中把常用的尺码和颜色组合成组（例如女鞋 35–40 码）。</li>
<li><b>产品类别</b>：例如“女装 / 上衣 / 衬衫”，最多四级。</li>
<li><b>厂商档案、客户档案、员工档案</b>：进货时选厂商，销售时选客户和营业员。</li>
<li><b>货品档案维护</b>：每个款号建一条，填写品名、单位、厂商、类别、成本价、零售价和折扣，选好尺码组和颜色组。</li>
</ol>
{fig("product.png", "货品档案维护")}
<h2>常用按钮</h2>
<p>基础资料窗口的工具栏都一样：<span class="button">新增</span> 新建一条，<span class="button">修改</span> 修改当前这条，
<span class="button">保存</span> 保存，<span class="button">取消</span> 放弃修改，<span class="button">删除</span> 删除，
<span class="button">查询</span> 按条件查找，<span class="button">审核</span> 审核后就不能再改（按 <span class="button">反审核</span> 后才能再改）。</p>
{fig("customer.png", "客户档案")}
<h2>价格和折扣</h2>
<p>货品档案中的“零售价”是吊牌价，“折扣(%)”是这个货品平时卖的折扣：<b>100 表示按原价卖，90 表示打九折（便宜 10%），85 表示八五折</b>。
开销售单时，折扣带到销售单，软件按“零售价 × 折扣 ÷ 100”算出销售单价，例如零售价 199 元、折扣 90，销售单价是 179.10 元。
没有折扣的货品请填 100（折扣必须大于 0）。</p>
<p>“最低售价”是软件根据“零售价 × 折扣(%)”算出来的（修改零售价时自动重算），也可以直接改。开单时把销售单价改得比最低售价还低，软件会提醒“销售单价低于最低售价!”。
允许店员再让价的货品，请把最低售价改成能接受的最低价钱。</p>
<h2>期初库存</h2>
<p>开始使用软件时，在“货品档案维护”中选中货品，按 <span class="button">期初设定</span>，按仓库、尺码和颜色录入现有的数量，需要时同时填写条码。
已经开过单据的尺码和颜色不能再改期初数量。</p>
<h2>条码</h2>
<p>条码对应到货品的某个尺码和颜色：同一款衬衫的 M 码黑色和 L 码黑色是两个条码。开单时在“条码”框中扫描条码（或输入后按 <kbd>Enter</kbd>），
软件就加上这个货号、尺码和颜色的一行。</p>
<ol>
<li>打开“货品条码维护”（“基础设置”菜单）。在“商品型号”中输入货号（或在“商品类型”中选类别），按 <span class="button">查询</span>，列出这个货品每个尺码、颜色和它的条码。</li>
<li>在“条码”列中扫描或输入吊牌上的条码。同一个条码只能用于一个尺码颜色，重复时软件会提示。</li>
<li>按 <span class="button">存盘</span>。条码对所有仓库同时有效。</li>
</ol>
<p>货品还没有库存行（从未进货也没有期初数量）时，按 <span class="button">增加商品条码</span>，选择仓库、货号、尺码和颜色，输入条码（需要时也输入期初数量），保存。</p>
{fig("barcode.png", "货品条码维护")}
<div class="tip">正在使用中的代码（例如有货品用了的颜色）不能删除。不再使用的代码可以停用，停用后录入时不再出现。</div>
''')
B.append(f'''<p>每位员工用自己的帐号登录，软件记下谁开了哪张单。管理员决定每个人能打开哪些窗口、能做什么。这些都需要管理员登录后操作。</p>
<h2>为店员建立登录帐号</h2>
<ol>
<li>打开“员工档案”（“基础设置”菜单），按 <span class="button">新增</span>。</li>
<li>填写员工编号（登录时输入的就是它，例如 Y01）和姓名。</li>
<li>勾选“操作员标识”（能登录软件）；开单时要选她做营业员的，同时勾选“业务员标识”。</li>
<li>在“用户组”中选一个组（例如“营业员”），在“密码”中输入初始密码。需要时选“默认仓库”：她新开销售单时自动带出这个仓库。</li>
<li>按 <span class="button">保存</span>。保存时软件把所选用户组的权限复制给她，她马上可以用编号和密码登录。</li>
</ol>
{fig("employee.png", "员工档案：店员张丽是操作员和营业员")}
<div class="note">只做营业员、不登录软件的员工，不勾选“操作员标识”，也不需要用户组和密码。</div>
<h2>用户组和权限</h2>
<p>权限按窗口给：能否打开（允许打开），以及能否查询、新增、修改、删除、打印、审核，和看进价的“价格权限”等。有两处设置权限：</p>
<ul>
<li><b>组权限管理</b>：用户组的权限是<b>模板</b>。先在“用户组管理”中建组（例如“营业员”“仓管”“店长”），再在“组权限管理”中为每个组勾选窗口和操作。</li>
<li><b>用户权限管理</b>：每个操作员自己的权限。<b>软件只按操作员自己的权限判断</b>，菜单里也只显示他有权打开的窗口。</li>
</ul>
<p>两者的关系：员工第一次保存为操作员时，组权限复制一次成为他的用户权限。以后修改组权限，在“组权限管理”按 <span class="button">存盘</span> 时软件会问是否应用到本组的操作员：
选“是”，本组操作员这些窗口的权限改成和组一样；选“否”，只改组，操作员的权限不变。给员工换一个用户组也不会改变他已有的权限。
只想给某一个人多一点或少一点权限时，在“用户权限管理”中改他自己的。</p>
{fig("group-rights.png", "组权限管理")}
<ol>
<li>打开“用户权限管理”（“系统维护”菜单），在左边选中操作员和窗口。</li>
<li>单击勾选框（或按空格键）勾选或取消；右键单击左边的节点可以整组选取或取消。</li>
<li>按 <span class="button">存盘</span>。修改在他下次登录或打开那个窗口时生效。</li>
</ol>
{fig("user-rights.png", "用户权限管理")}
<h2>更改密码</h2>
<p>每个人都可以修改自己的密码：在“窗口”菜单中选“更改密码”，输入旧密码，再输入两次新密码，按 <span class="button">更改</span>。下次登录时用新密码。</p>
{fig("password.png", "更改密码")}
<h2>忘记密码</h2>
<p>店员忘记密码时不用找回旧密码，由管理员重设：管理员打开“员工档案”，找到这位店员，按 <span class="button">修改</span>，在“密码”中输入一个新密码，按 <span class="button">保存</span>，
把新密码告诉店员。店员登录后请马上用“更改密码”换成只有自己知道的密码。</p>
<div class="note">管理员（admin）自己的密码也可以这样由另一位有“员工档案”权限的人重设。所以店里最好有两个人能进入“员工档案”，例如店长和老板各一个帐号；密码不要写在电脑旁边。</div>
''')
B.append(f'''<p>厂商送货到仓库时开“入库单”（“进货管理”菜单）。入库单保存后，仓库的库存马上增加。</p>
<h2>开入库单</h2>
<ol>
<li>打开“入库单”，按 <span class="button">新增</span>。软件自动给出单号（日期加当天的序号）、今天的日期和操作员。</li>
<li>选择仓库和厂商。</li>
<li>在明细中录入货品：按 <span class="button">增行</span> 后输入或选择货号、尺码和颜色和数量；有尺码和颜色的货品可以在尺码颜色表中一次录入各个尺码、颜色的数量；也可以在“条码”框中扫描条码。</li>
<li>核对“成本价”（这批货的进价，默认是货品档案中的成本价），金额是入库数量乘成本价，按 <span class="button">保存</span>。</li>
</ol>
{fig("receipt.png", "入库单")}
<h2>审核和打印</h2>
<p>主管核对无误后按 <span class="button">审核</span>，审核后的单据不能再修改或删除。按 <span class="button">预览</span> 或
<span class="button">打印</span> 按模板打印入库单。</p>
<div class="note">日期不能早于该仓库最后一次结帐的日期：已经结帐的月份不能再开单。</div>
''')
B.append(f'''<p>卖出货品时开“销售单”（“销售管理”菜单）。销售单保存后，仓库的库存马上减少。</p>
<h2>开销售单</h2>
<ol>
<li>打开“销售单”，按 <span class="button">新增</span>。</li>
<li>选择出货的仓库、客户和营业员，需要时选销售方式和付款条件。</li>
<li>录入货品和数量（可扫描条码）。零售价从货品档案带出，折扣也从货品档案带出（100 是原价）。要打折时改“折扣%”：例如 90 表示九折，软件算出销售单价和金额；
也可以直接改销售单价或金额，软件倒算出折扣。</li>
<li>按 <span class="button">保存</span>。某个货品的库存已经是负数时，软件会先提醒您。</li>
</ol>
{fig("sale.png", "销售单：零售价、折扣、销售单价和金额，右上角是收银面板")}
<h2>收银台</h2>
<p>销售单右上角是收银面板，整个收款过程用键盘就能完成：</p>
<ol>
<li>按 <span class="button">新增</span>（Alt+A），新单自动带出您的默认仓库、门市散客、付款条件“现金”，您是营业员时也带出您自己。</li>
<li>按 F6 到条码框，逐件扫描条码；“应收”用大字显示本单金额。</li>
<li>需要整单打折时按 F7（或按 Tab），输入折扣（如 95 表示九五折）后回车：每一行在原有折扣上再打这个折扣，再次输入会替换而不是叠加。</li>
<li>按 F8 输入顾客付的现金，面板显示找零；现金不够时会提示还差多少。</li>
<li>回车或按 F12 结账：单据保存，状态栏显示单号和找零，下一张单自动开始，光标停在条码框。</li>
</ol>
<div class="tip">默认仓库在“员工档案”的“默认仓库”中为每个操作员设置；门市散客在“客户档案”中选中那位客户后勾选“门市散客”（需要修改权限）。</div>

<h2>单据利润</h2>
<p>保存后按 <span class="button">本单利润</span> 查看这张单的利润（销售金额减去成本）。月末做完成本核算后，利润报表中的成本更准确。</p>
<div class="tip">开错的单据在审核前可以修改或删除；审核后要由主管在“系统单据审核管理”中右键单击这张单，选“反审核当前记录”，才能修改。</div>
''')
B.append(f'''<p>货品从一个仓库送到另一个仓库（例如从总仓配货到门店）时开“调拨单”（“库存管理”菜单）。</p>
<h2>开调拨单</h2>
<ol>
<li>打开“调拨单”，按 <span class="button">新增</span>。</li>
<li>选择调出仓库和调入仓库，两者不能相同。</li>
<li>录入货品、尺码、颜色和数量（可扫描条码），按 <span class="button">保存</span>。调出仓库的库存减少，调入仓库的库存同时增加。</li>
<li>门店收到货核对后，由主管 <span class="button">审核</span>。</li>
</ol>
{fig("transfer.png", "调拨单")}
<div class="note">调拨不改变货品的成本，只改变它所在的仓库。月末成本核算会把成本价写到调拨单的明细中。</div>
''')
B.append(f'''<p>盘点就是清点仓库里实际有多少货，和帐面数量比较，把差额做成调整单。盘点分两步，都在“库存管理”菜单中。</p>
<h2>第一步：盘点准备单</h2>
<ol>
<li>打开“盘点准备单”，按 <span class="button">新增</span>，选择要盘点的仓库。</li>
<li>按 <span class="button">导入选中仓库货品帐面数据</span>，软件把这个仓库每个货品、尺码、颜色的帐面数量填进来（也可以按 <span class="button">导入选中仓库货品月结数据</span>）。</li>
<li>按 <span class="button">保存</span>。</li>
</ol>
{fig("stocktake-prep.png", "盘点准备单")}
<h2>第二步：盘点单</h2>
<ol>
<li>打开“盘点单”，找到刚才的单据，录入实际清点的数量：可以扫描条码逐件录入，也可以导入盘点机数据或 Excel 表格。</li>
<li>可按 <span class="button">生成盘点清单</span> 导出一张表格，打印出来到仓库里清点。</li>
<li>清点完后按 <span class="button">生成调整单</span>，盈亏的数量变成一张调整单。</li>
<li>调整单审核后，库存改为实际数量。</li>
</ol>
{fig("stocktake.png", "盘点单")}
<div class="tip">导入时找不到的条码或货品会列出来，并保存在“最新导入盘点数据失败的数据.txt”中，请核对后补录。</div>
''')
B.append(f'''<p>每个月结束后要做成本核算和月结帐。月结帐把这个月每个仓库、货品的进、销、调、存数量和金额固定下来，
以后就不能再在这个月开单或修改单据。两个窗口都可以从“软件主窗口”的“期末结算”打开：“成本核算与分摊”（也在“进货管理”菜单中）和“存货月结”（也就是“库存管理”菜单中的“结帐作业”）。</p>
<h2>步骤</h2>
<ol>
<li>确认上个月的单据都已录入并审核。可以先用“检测库存”（“库存管理”菜单）检查库存数量是否和单据一致。</li>
<li>打开“成本核算与分摊”。窗口上方已经填好要核算的月份（开始日期和结束日期，接着上一次核算），成本核算法是移动加权平均法。
填写备注后按 <span class="button">开始成本核算</span>，成本价写回这个月的销售单和调拨单。</li>
<li>打开“结帐作业”。开始日期和结束日期同样已经填好，是下一个要结帐的月份；可以填写备注。按 <span class="button">开始当前月结帐</span>。
窗口下方显示进度，需要时可以按 <span class="button">取消</span>，取消后这个月的数据不作任何修改。</li>
<li>完成后，下方的历史中多一行这个月的记录。在“结帐明细(汇总)报表”中可以查看每个仓库、货品的期初、入库、销售、调拨、调整和期末。</li>
</ol>
{fig("costing.png", "成本核算与分摊：上个月已经核算，窗口给出下一个月")}
{fig("month-close.png", "结帐作业：上个月已经结帐，窗口给出下一个月")}
<div class="note">月份要一个接一个地结帐，第一个月从“系统启用日期”所在的月份开始。月份还没有结束时，软件会提醒：结帐后这个月其余日期的单据就不能再录入。
结帐错了可以在历史中选中最近一次结帐，按 <span class="button">删除当前月结帐</span>，改正单据后重新结帐。</div>
''')
B.append(f'''<p>销售、进货、调拨的明细和汇总，以及库存，都可以随时查询、打印和导出到电子表格。</p>
<h2>查询报表</h2>
<ol>
<li>打开要看的报表，例如“销售明细(汇总)报表”（“销售管理”菜单）。</li>
<li>选择报表类型（明细或按客户、货品、营业员等汇总），在上方填写日期范围和其他条件。</li>
<li>按 <span class="button">查询</span>。表格下方是合计。</li>
<li>按 <span class="button">导出到EXCEL</span> 保存为电子表格，或按 <span class="button">预览</span> 后打印。</li>
</ol>
{fig("report-sales.png", "销售明细(汇总)报表")}
<h2>库存查询</h2>
<p>“货品库存查询”按仓库、类别、货号查看当前的库存，可以看到每个尺码、颜色的数量；
“货品进出查询”列出一个货品在一段时间里的所有进出单据。</p>
{fig("stock-query.png", "货品库存查询")}
<div class="tip">表格的列宽可以拖动调整，软件会为每个用户记住。</div>
''')
B.append(f'''<p>店里的数据都在数据库中。请经常备份，并把备份文件另外保存一份（例如复制到 U 盘）。这些操作在“系统维护”菜单的“系统数据备份及恢复”中进行，只有管理员可以使用。</p>
<h2>备份</h2>
<ol>
<li>打开“系统数据备份及恢复”，按 <span class="button">选择</span> 选好存放备份文件的文件夹（软件会记住）。</li>
<li>按 <span class="button">备份</span>。备份文件以日期和时间命名，完成后软件会提示备份文件的位置。</li>
</ol>
{fig("backup.png", "系统数据备份及恢复")}
<h2>恢复</h2>
<p>在文件列表中选中一个备份文件，按 <span class="button">恢复</span>。恢复会用备份时的数据替换现在的全部数据，
恢复前请确认其他电脑都已退出软件。</p>
<div class="note">重新安装软件时，安装程序不会覆盖已有的数据库，但为了安全，重新安装前也请先备份。</div>
''')
B.append(f'''<p>店里有几台电脑（例如两个收银台和一个办公室）时，它们共用一台电脑上的数据库：这台电脑叫<b>服务器</b>，
其他电脑叫<b>工作站</b>。服务器安装时选“PostgreSQL 数据库服务器（多台电脑共用）”；工作站不需要自己的数据库，只要连到服务器。</p>
<h2>第一步：在服务器上导出连接文件</h2>
<ol>
<li>在服务器电脑上打开软件，在登录窗口按 <span class="button">选择服务器</span>，选中店里的帐套，按 <span class="button">工作站</span>，打开“增加工作站”窗口。</li>
<li>窗口上方的“第二台电脑需要的信息”是工作站连接时用的帐套名称、服务器地址、端口和数据库。“服务器地址”是这台电脑在店内网络中的地址（例如 192.168.1.10），软件已经填好，一般不用改。</li>
<li>输入一个口令（至少 8 个字符），再输一次，按 <span class="button">导出连接文件</span>，保存到 U 盘或其他地方。</li>
</ol>
{fig("workstation.png", "增加工作站")}
<div class="tip">连接文件里有数据库的密码，但用口令加了密：没有口令的人打不开它。请把文件和口令分开交给工作站，例如文件用 U 盘拷过去，口令当面告诉。</div>
<h2>第二步：让服务器接受店内其他电脑的连接</h2>
<p>刚装好的数据库服务器只接受本机的连接。窗口下方的“服务器设置：允许店内其他电脑连接”会说明服务器现在的状态，并列出要执行的命令：</p>
<ul>
<li>在 <code>postgresql.conf</code> 中设置 <code>listen_addresses = '*'</code>，让服务器在网络上接受连接；</li>
<li>在 <code>pg_hba.conf</code> 中加一行，只允许本店网络（例如 <code>192.168.1.0/24</code>）用密码（<code>scram-sha-256</code>）登录店里的数据库；</li>
<li>重新启动数据库服务器。</li>
</ul>
<p>这两个文件属于系统管理员，软件不能代为修改。按 <span class="button">复制命令</span>，在服务器电脑上打开终端，粘贴并按 <kbd>Enter</kbd>，
按提示输入系统管理员密码即可。服务器开着防火墙时，还要允许本店网络访问端口 5432。</p>
<h2>第三步：在工作站上导入连接文件</h2>
<ol>
<li>在工作站电脑上安装软件。用安装程序时，“数据库”选“加入店里已有的服务器（用连接文件）”，选择连接文件并输入口令，装好后软件直接连到服务器，下面两步可以跳过；用软件包安装时接着做下面两步。</li>
<li>打开软件。还没有帐套时，“选择服务器连接”窗口会自动出现；已有帐套时，在登录窗口按 <span class="button">选择服务器</span>。</li>
<li>按 <span class="button">导入</span>，选中连接文件，输入导出时设置的口令。软件先试着连接服务器，然后把这个帐套设为默认帐套。</li>
<li>用自己的操作员编号和密码登录。以后每次打开软件都直接连到服务器。</li>
</ol>
<div class="tip">也可以在安装工作站时直接导入：在终端中运行安装程序，加上 <code>--folder 安装目录 --connection-file 连接文件</code>，
安装程序会询问口令，装好后软件直接连到服务器。</div>
<div class="note">口令输错或文件损坏时，软件会说明原因，不会改动任何设置，重新导入即可。提示连不上服务器时，请检查服务器电脑是否开机，并确认已完成第二步。</div>
''')


for i, body in enumerate(B):
    page(i, body)

items = "\n".join(f'<li><a href="{f}">{t}</a></li>' for f, t in pages)
index = f'''<!DOCTYPE html>
<html lang="zh-CN">
<head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>{TITLE}</title><link rel="stylesheet" href="style.css"></head>
<body>
<header>{TITLE}</header>
<main>
<h1>{TITLE}</h1>
<p>衡衣服装鞋业管理软件用来管理服装鞋帽店的进货、销售、调拨、盘点和库存：每个款号按尺码和颜色管理，
每次进出货都开一张单据，保存后库存马上变化。本手册按每天的工作分章，每章一页。</p>
{fig("main.png", "软件的主窗口")}
<h2>目录</h2>
<ol class="tasks">
{items}
</ol>
<p class="note">遇到问题时，可先看窗口中的提示信息；软件在数据有误时不会保存，也不会丢失已保存的数据。</p>
</main>
</body>
</html>
'''
open(os.path.join(out, "index.html"), "w", encoding="utf-8").write(index)
