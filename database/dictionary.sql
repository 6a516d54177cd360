-- The data dictionary shipped in every new database.
--
-- sjzdzb has one row per table; sjzdcb one row per column with the caption
-- the windows show for it (dcompontcaption), the same caption in traditional
-- characters (Tcompontcaption) and in English (Ecompontcaption), the SQL
-- type and size, and whether grids and lists show the field (flag).
--
-- Besides the columns of every table the file covers:
-- * fields that windows add to a table's dataset (names looked up for codes,
--   such as a line's product, colour and size names; computed values such as
--   the stocktaking difference yksl; the barcode entry box tm of the document
--   headers). They are listed under that table, after its columns, so that
--   the windows of the table label them and show or hide them.
-- * under the pseudo-table PublicData, every column alias that the
--   statements select and that is not a column name: pickers and search
--   dialogs, document windows, stock queries (stock distribution, goods
--   movement, stock check), the sales, receipt, transfer, profit and
--   payment-term reports, the closing reports, month-end closing, closing
--   runs, costing, cost price history and the attendance list.
-- Not shipped: the columns ck<code> of the stock distribution query and
-- fktj<code> of the payment-term report. Those windows add a row for each
-- warehouse or payment term the first time they show its column.
--
-- The order of the rows matters. A select statement is captioned from the
-- first row whose field name matches, whatever its table, and a caption is
-- turned back into a field name through the first row that carries it.
-- Hence:
-- * the plain code tables come first (dh 代号, mc 名称, bz 备注, flag
--   使用标识, checkflag 审核标识).
-- * then the closing and costing tables, whose ckdh (仓库代号), djrq
--   (单据日期), sl (数量), je (金额) and item (产品型号) carry the general
--   meaning: ahead of ck, whose dh is also 仓库代号, and ahead of the tables
--   where these names have a narrower caption.
-- * groupinfo comes before cmyszzb (groupname and zmc are both 组名称).
-- * the partner code aliases khdh (客户代号) and csdh (厂商代号) are listed
--   under khcsda, ahead of the documents' khcsdh with the same captions.
-- * xsdzb.khmc (the customer) comes before xsdcb.khmc (the supplier of the
--   line's product).
-- * xtcsb comes last of the tables: its csmc is the parameter name, while
--   every statement uses csmc for a supplier's name.
-- The sales summary report labels its fields from the last row of each name
-- instead; for every name it selects the last row carries the general
-- caption as well.
--
-- Names captioned differently per table (the general caption first):
--   ckdh   仓库代号; rkdzb, xsdzb 仓库名称 (their editors show the name)
--   dh     代号; ck 仓库代号, ygda/ygkq 员工编号, xtcsb 参数编号, gsda 编号,
--          costing work tables 单据号
--   mc     名称; dw 单位名称, ck 仓库名称, ygda 姓名, gsda 公司名称
--   djrq   单据日期; cpda/test 建档日期, rkdzb 入库日期, xsdzb 销售日期,
--          dbdzb 调拨日期, jzzqbzb 结帐日期
--   sl     数量; rkdcb 入库数量, xsdcb 销售数量, dbdcb 调拨数量,
--          pdtzcb 调整数量
--   je     金额; pdtzcb 调整金额
--   dj     rkdcb 成本价 (listed first), xsdcb and dbdcb 销售单价
--   item   产品型号; xsdcb 货号
--   zk     cpda/test 折扣(%) (listed first), rkdzb/xsdzb 折扣, xsdcb/dbdcb 折扣%
--   flag   使用标识; cplb 标识, cmyszzb/cmyszcb 尺码颜色组标识, yhqxb
--          权限类型, sjzdcb 显示标志, rkdcb/xsdcb/dbdcb 赠品, pdtzcb 索赔
--   khcsdh 客户厂商代号; rkdzb 厂商代号, xsdzb 客户代号
--   khmc   客户名称; xsdcb 厂商名称
--   groupno 组编号; ygda 用户组, yhqxb 组或用户编号
--   checkflag 审核标识; ck 检索标识
--   state  省份; city 省
--   bz     备注; cpcbb 成本类型
--   formname yhqxb 窗体标题 (the window's title), UserFormGridSet.FormName
--          窗体名称 (names compare without case)
--   csmc   厂商名称 (statements, lookups); xtcsb 参数名称
--
-- Captions hold no blanks or quotes and fit 30 bytes in GBK. Quantity
-- captions contain 数量, which the query grids format as quantities; the
-- query grids do not total columns captioned 销售价, 成本价 or 单价.
--
-- Format: `--` comment lines and one insert statement per line.

-- Tables.
insert into sjzdzb (tablename,tablecaption,bz) values ('bm','部门','代码表');
insert into sjzdzb (tablename,tablecaption,bz) values ('cm','尺码','代码表');
insert into sjzdzb (tablename,tablecaption,bz) values ('ys','颜色档案','代码表');
insert into sjzdzb (tablename,tablecaption,bz) values ('fktj','付款条件','代码表');
insert into sjzdzb (tablename,tablecaption,bz) values ('xsfs','销售方式','代码表');
insert into sjzdzb (tablename,tablecaption,bz) values ('yhda','用户档案','代码表');
insert into sjzdzb (tablename,tablecaption,bz) values ('dw','单位','代码表');
insert into sjzdzb (tablename,tablecaption,bz) values ('cpykc','产品月结库存','结帐与成本');
insert into sjzdzb (tablename,tablecaption,bz) values ('ckyjls','仓库月结历史','结帐与成本');
insert into sjzdzb (tablename,tablecaption,bz) values ('cbhsls','成本核算历史','结帐与成本');
insert into sjzdzb (tablename,tablecaption,bz) values ('ydjqcbb','移动加权入库表','结帐与成本');
insert into sjzdzb (tablename,tablecaption,bz) values ('ydjqlscbb','移动加权入库历史','结帐与成本');
insert into sjzdzb (tablename,tablecaption,bz) values ('ydjqckb','移动加权出库表','结帐与成本');
insert into sjzdzb (tablename,tablecaption,bz) values ('ydjqlsckb','移动加权出库历史','结帐与成本');
insert into sjzdzb (tablename,tablecaption,bz) values ('jzzqbzb','结帐周期主表','结帐与成本');
insert into sjzdzb (tablename,tablecaption,bz) values ('jzzqbcb','结帐周期从表','结帐与成本');
insert into sjzdzb (tablename,tablecaption,bz) values ('cpcbb','产品成本表','结帐与成本');
insert into sjzdzb (tablename,tablecaption,bz) values ('jzzqb','结帐周期表','结帐与成本');
insert into sjzdzb (tablename,tablecaption,bz) values ('jzzqsd','结帐周期设定','结帐与成本');
insert into sjzdzb (tablename,tablecaption,bz) values ('ck','仓库','代码表');
insert into sjzdzb (tablename,tablecaption,bz) values ('groupinfo','用户组','系统表');
insert into sjzdzb (tablename,tablecaption,bz) values ('ygda','员工档案','系统表');
insert into sjzdzb (tablename,tablecaption,bz) values ('yhqxb','用户权限','系统表');
insert into sjzdzb (tablename,tablecaption,bz) values ('forminfo','窗体','系统表');
insert into sjzdzb (tablename,tablecaption,bz) values ('ygkq','员工考勤记录','系统表');
insert into sjzdzb (tablename,tablecaption,bz) values ('UserFormGridSet','窗体GRID的COLUMN宽度记录','系统表');
insert into sjzdzb (tablename,tablecaption,bz) values ('reportset','报表设置','系统表');
insert into sjzdzb (tablename,tablecaption,bz) values ('sjzdzb','数据字典主表','系统表');
insert into sjzdzb (tablename,tablecaption,bz) values ('sjzdcb','数据字典从表','系统表');
insert into sjzdzb (tablename,tablecaption,bz) values ('ckzy','窗口资源','系统表');
insert into sjzdzb (tablename,tablecaption,bz) values ('xxts','信息提示','系统表');
insert into sjzdzb (tablename,tablecaption,bz) values ('khcsda','客户厂商档案','基础资料');
insert into sjzdzb (tablename,tablecaption,bz) values ('gsda','公司档案','基础资料');
insert into sjzdzb (tablename,tablecaption,bz) values ('city','城市','基础资料');
insert into sjzdzb (tablename,tablecaption,bz) values ('cplb','产品类别','基础资料');
insert into sjzdzb (tablename,tablecaption,bz) values ('cmyszzb','尺码颜色主表','基础资料');
insert into sjzdzb (tablename,tablecaption,bz) values ('cmyszcb','尺码颜色从表','基础资料');
insert into sjzdzb (tablename,tablecaption,bz) values ('cpda','产品档案','基础资料');
insert into sjzdzb (tablename,tablecaption,bz) values ('test','产品档案测试表','基础资料');
insert into sjzdzb (tablename,tablecaption,bz) values ('rkdzb','入库主表','单据与库存');
insert into sjzdzb (tablename,tablecaption,bz) values ('rkdcb','入库从表','单据与库存');
insert into sjzdzb (tablename,tablecaption,bz) values ('xsdzb','销售主表','单据与库存');
insert into sjzdzb (tablename,tablecaption,bz) values ('xsdcb','销售从表','单据与库存');
insert into sjzdzb (tablename,tablecaption,bz) values ('dbdzb','调拨主表','单据与库存');
insert into sjzdzb (tablename,tablecaption,bz) values ('dbdcb','调拨从表','单据与库存');
insert into sjzdzb (tablename,tablecaption,bz) values ('pdzbzb','盘点准备主表','单据与库存');
insert into sjzdzb (tablename,tablecaption,bz) values ('pdzbcb','盘点准备从表','单据与库存');
insert into sjzdzb (tablename,tablecaption,bz) values ('pdtzzb','盘点调整主表','单据与库存');
insert into sjzdzb (tablename,tablecaption,bz) values ('pdtzcb','盘点调整从表','单据与库存');
insert into sjzdzb (tablename,tablecaption,bz) values ('cpkc','产品库存','单据与库存');
insert into sjzdzb (tablename,tablecaption,bz) values ('xtcsb','系统参数','系统表');
insert into sjzdzb (tablename,tablecaption,bz) values ('PublicData','公共数据','查询语句的别名与计算列');

-- ---------------------------------------------------------------------------
-- Code tables: the general captions of dh, mc, bz, flag and checkflag.
-- ---------------------------------------------------------------------------
-- bm (部门)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('bm','dh','代号','代號','Code','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('bm','mc','名称','名稱','Name','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('bm','bz','备注','備註','Remark','varchar',200,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('bm','flag','使用标识','使用標識','In use','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('bm','checkflag','审核标识','審核標識','Audit state','char',1,1,NULL);

-- cm (尺码)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cm','dh','代号','代號','Code','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cm','mc','名称','名稱','Name','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cm','bz','备注','備註','Remark','varchar',200,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cm','flag','使用标识','使用標識','In use','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cm','checkflag','审核标识','審核標識','Audit state','char',1,1,NULL);

-- ys (颜色档案)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ys','dh','代号','代號','Code','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ys','mc','名称','名稱','Name','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ys','bz','备注','備註','Remark','varchar',200,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ys','flag','使用标识','使用標識','In use','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ys','checkflag','审核标识','審核標識','Audit state','char',1,1,NULL);

-- fktj (付款条件)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('fktj','dh','代号','代號','Code','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('fktj','mc','名称','名稱','Name','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('fktj','bz','备注','備註','Remark','varchar',200,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('fktj','flag','使用标识','使用標識','In use','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('fktj','checkflag','审核标识','審核標識','Audit state','char',1,1,NULL);

-- xsfs (销售方式)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsfs','dh','代号','代號','Code','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsfs','mc','名称','名稱','Name','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsfs','bz','备注','備註','Remark','varchar',200,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsfs','flag','使用标识','使用標識','In use','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsfs','checkflag','审核标识','審核標識','Audit state','char',1,1,NULL);

-- yhda (用户档案)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('yhda','dh','代号','代號','Code','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('yhda','mc','名称','名稱','Name','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('yhda','bz','备注','備註','Remark','varchar',200,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('yhda','flag','使用标识','使用標識','In use','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('yhda','checkflag','审核标识','審核標識','Audit state','char',1,1,NULL);

-- dw (单位)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dw','dh','代号','代號','Code','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dw','mc','单位名称','單位名稱','Unit name','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dw','bz','备注','備註','Remark','varchar',200,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dw','flag','使用标识','使用標識','In use','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dw','checkflag','审核标识','審核標識','Audit state','char',1,1,NULL);

-- ---------------------------------------------------------------------------
-- Period closing and costing.
-- ---------------------------------------------------------------------------
-- cpykc (产品月结库存)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','ny','年月','年月','Month','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','ckdh','仓库代号','倉庫代號','Warehouse code','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','item','产品型号','產品型號','Product code','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','ysdh','颜色代号','顏色代號','Colour code','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','cmdh','尺码代号','尺碼代號','Size code','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','qckcsl','期初数量','期初數量','Opening qty','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','qckccbj','期初单价','期初單價','Opening price','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','qckcje','期初金额','期初金額','Opening amount','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','bqrksl','本期入库数量','本期入庫數量','Received qty','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','bqrkje','本期入库金额','本期入庫金額','Received amount','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','bqrkpjj','本期入库均价','本期入庫均價','Receipt avg price','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','bqxssl','本期销售数量','本期銷售數量','Sold qty','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','bqxsje','本期销售金额','本期銷售金額','Sales amount','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','bqxspjj','本期销售均价','本期銷售均價','Sales avg price','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','bqxscbje','本期销售成本','本期銷售成本','Sales at cost','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','bqdbcksl','本期调出数量','本期調出數量','Transferred-out qty','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','bqdbckje','本期调出金额','本期調出金額','Transfer-out amount','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','bqdbckpjj','本期调出均价','本期調出均價','Transfer-out avg price','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','bqdbckcbje','本期调出成本','本期調出成本','Transfer-out cost','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','bqdbrksl','本期调入数量','本期調入數量','Transferred-in qty','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','bqdbrkje','本期调入金额','本期調入金額','Transfer-in amount','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','bqdbrkpjj','本期调入均价','本期調入均價','Transfer-in avg price','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','bqdbrkcbje','本期调入成本','本期調入成本','Transfer-in cost','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','bqtzzjsl','本期调增数量','本期調增數量','Adjusted-up qty','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','bqtzzjje','本期调增金额','本期調增金額','Adjusted-up amount','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','bqtzzjcbj','本期调增单价','本期調增單價','Adjusted-up price','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','bqtzjssl','本期调减数量','本期調減數量','Adjusted-down qty','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','bqtzjsje','本期调减金额','本期調減金額','Adjusted-down amount','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','bqtzjscbj','本期调减单价','本期調減單價','Adjusted-down price','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','qmkcsl','期末数量','期末數量','Closing qty','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','qmkcpjj','期末均价','期末均價','Closing avg price','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','qmkcje','期末金额','期末金額','Closing amount','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpykc','js','结转标识','結轉標識','Carry-forward mark','smallint',2,1,NULL);

-- ckyjls (仓库月结历史)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ckyjls','ny','年月','年月','Month','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ckyjls','ksrq','开始日期','開始日期','Start date','datetime',8,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ckyjls','jsrq','结束日期','結束日期','End date','datetime',8,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ckyjls','bz','备注','備註','Remark','varchar',50,1,NULL);

-- cbhsls (成本核算历史)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cbhsls','ny','年月','年月','Month','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cbhsls','ksrq','开始日期','開始日期','Start date','datetime',8,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cbhsls','jsrq','结束日期','結束日期','End date','datetime',8,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cbhsls','hsff','成本核算法','成本核算法','Costing method','char',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cbhsls','bz','备注','備註','Remark','varchar',50,1,NULL);

-- ydjqcbb (移动加权入库表)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ydjqcbb','dh','单据号','單據號','Document no.','varchar',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ydjqcbb','rklx','入库类型','入庫類型','Inbound kind','char',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ydjqcbb','item','产品型号','產品型號','Product code','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ydjqcbb','djrq','单据日期','單據日期','Document date','datetime',8,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ydjqcbb','sl','数量','數量','Quantity','decimal',18,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ydjqcbb','je','金额','金額','Amount','decimal',18,1,NULL);

-- ydjqlscbb (移动加权入库历史)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ydjqlscbb','ny','年月','年月','Month','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ydjqlscbb','dh','单据号','單據號','Document no.','varchar',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ydjqlscbb','rklx','入库类型','入庫類型','Inbound kind','char',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ydjqlscbb','item','产品型号','產品型號','Product code','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ydjqlscbb','djrq','单据日期','單據日期','Document date','datetime',8,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ydjqlscbb','sl','数量','數量','Quantity','decimal',18,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ydjqlscbb','je','金额','金額','Amount','decimal',18,1,NULL);

-- ydjqckb (移动加权出库表)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ydjqckb','dh','单据号','單據號','Document no.','varchar',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ydjqckb','cklx','出库类型','出庫類型','Outbound kind','char',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ydjqckb','item','产品型号','產品型號','Product code','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ydjqckb','djrq','单据日期','單據日期','Document date','datetime',8,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ydjqckb','sl','数量','數量','Quantity','decimal',18,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ydjqckb','je','金额','金額','Amount','decimal',18,1,NULL);

-- ydjqlsckb (移动加权出库历史)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ydjqlsckb','ny','年月','年月','Month','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ydjqlsckb','dh','单据号','單據號','Document no.','varchar',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ydjqlsckb','cklx','出库类型','出庫類型','Outbound kind','char',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ydjqlsckb','item','产品型号','產品型號','Product code','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ydjqlsckb','djrq','单据日期','單據日期','Document date','datetime',8,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ydjqlsckb','sl','数量','數量','Quantity','decimal',18,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ydjqlsckb','je','金额','金額','Amount','decimal',18,1,NULL);

-- jzzqbzb (结帐周期主表)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbzb','jzdh','结帐单号','結帳單號','Closing no.','varchar',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbzb','jzflag','结帐标识','結帳標識','Closing mark','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbzb','djrq','结帐日期','結帳日期','Closing date','datetime',8,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbzb','ckdh','仓库代号','倉庫代號','Warehouse code','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbzb','checkflag','审核标识','審核標識','Audit state','char',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbzb','bz','备注','備註','Remark','varchar',500,1,NULL);

-- jzzqbcb (结帐周期从表)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','jzdh','结帐单号','結帳單號','Closing no.','char',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','xh','序号','序號','Line no.','int',4,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','item','产品型号','產品型號','Product code','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','qckcsl','期初数量','期初數量','Opening qty','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','qckccbj','期初单价','期初單價','Opening price','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','qckcje','期初金额','期初金額','Opening amount','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','bqrksl','本期入库数量','本期入庫數量','Received qty','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','bqrkje','本期入库金额','本期入庫金額','Received amount','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','bqrkpjj','本期入库均价','本期入庫均價','Receipt avg price','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','bqxssl','本期销售数量','本期銷售數量','Sold qty','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','bqxsje','本期销售金额','本期銷售金額','Sales amount','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','bqxspjj','本期销售均价','本期銷售均價','Sales avg price','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','bqxscbje','本期销售成本','本期銷售成本','Sales at cost','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','bqdbcksl','本期调出数量','本期調出數量','Transferred-out qty','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','bqdbckje','本期调出金额','本期調出金額','Transfer-out amount','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','bqdbckpjj','本期调出均价','本期調出均價','Transfer-out avg price','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','bqdbckcbje','本期调出成本','本期調出成本','Transfer-out cost','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','bqdbrksl','本期调入数量','本期調入數量','Transferred-in qty','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','bqdbrkje','本期调入金额','本期調入金額','Transfer-in amount','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','bqdbrkpjj','本期调入均价','本期調入均價','Transfer-in avg price','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','bqdbrkcbje','本期调入成本','本期調入成本','Transfer-in cost','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','bqtzzjsl','本期调增数量','本期調增數量','Adjusted-up qty','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','bqtzzjje','本期调增金额','本期調增金額','Adjusted-up amount','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','bqtzzjcbj','本期调增单价','本期調增單價','Adjusted-up price','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','bqtzjssl','本期调减数量','本期調減數量','Adjusted-down qty','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','bqtzjsje','本期调减金额','本期調減金額','Adjusted-down amount','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','bqtzjscbj','本期调减单价','本期調減單價','Adjusted-down price','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','qmkcsl','期末数量','期末數量','Closing qty','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','qmkcpjj','期末均价','期末均價','Closing avg price','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','qmkcje','期末金额','期末金額','Closing amount','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','ysdh','颜色代号','顏色代號','Colour code','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','cmdh','尺码代号','尺碼代號','Size code','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','pm','品名规格','品名規格','Name and spec','varchar',60,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','dwdh','单位编号','單位編號','Unit code','varchar',6,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','dwmc','单位','單位','Unit','varchar',20,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','ysmc','颜色','顏色','Colour','varchar',20,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqbcb','cmmc','尺码','尺碼','Size','varchar',20,1,'窗口的查找字段');

-- cpcbb (产品成本表)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpcbb','item','产品型号','產品型號','Product code','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpcbb','djrq','单据日期','單據日期','Document date','datetime',8,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpcbb','sl','数量','數量','Quantity','numeric',38,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpcbb','cbj','成本价','成本價','Cost price','numeric',13,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpcbb','cbje','成本金额','成本金額','Cost amount','numeric',38,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpcbb','bz','成本类型','成本類型','Cost origin','varchar',8,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpcbb','id','编号','編號','Id','bigint',8,1,NULL);

-- jzzqb (结帐周期表)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqb','jzdh','结帐单号','結帳單號','Closing no.','varchar',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqb','jzflag','结帐标识','結帳標識','Closing mark','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqb','rq','日期','日期','Date','datetime',8,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqb','ckdh','仓库代号','倉庫代號','Warehouse code','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqb','item','产品型号','產品型號','Product code','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqb','qckcsl','期初数量','期初數量','Opening qty','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqb','qckcje','期初金额','期初金額','Opening amount','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqb','bqrksl','本期入库数量','本期入庫數量','Received qty','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqb','bqrkje','本期入库金额','本期入庫金額','Received amount','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqb','bqxssl','本期销售数量','本期銷售數量','Sold qty','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqb','bqxsje','本期销售金额','本期銷售金額','Sales amount','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqb','qmkcsl','期末数量','期末數量','Closing qty','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqb','qmkcje','期末金额','期末金額','Closing amount','numeric',12,1,NULL);

-- jzzqsd (结帐周期设定)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqsd','dh','代号','代號','Code','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqsd','mc','名称','名稱','Name','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqsd','default','默认','默認','Default','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('jzzqsd','bz','备注','備註','Remark','varchar',200,1,NULL);

-- ---------------------------------------------------------------------------
-- Warehouses, after the first ckdh row so that 仓库代号 leads back to ckdh.
-- ---------------------------------------------------------------------------
-- ck (仓库)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ck','dh','仓库代号','倉庫代號','Warehouse code','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ck','mc','仓库名称','倉庫名稱','Warehouse name','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ck','bz','备注','備註','Remark','varchar',200,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ck','flag','使用标识','使用標識','In use','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ck','checkflag','检索标识','檢索標識','Audit state','char',1,1,NULL);

-- ---------------------------------------------------------------------------
-- System tables. The rights grid hides holder, window number, kind and menu
-- group; the attendance list hides the record number and the remark.
-- ---------------------------------------------------------------------------
-- groupinfo (用户组)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('groupinfo','groupno','组编号','組編號','Group no.','varchar',4,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('groupinfo','groupname','组名称','組名稱','Group name','varchar',12,1,NULL);

-- ygda (员工档案)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ygda','dh','员工编号','員工編號','Employee no.','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ygda','mc','姓名','姓名','Name','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ygda','bmdh','部门代号','部門代號','Department','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ygda','groupno','用户组','用戶組','User group','varchar',4,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ygda','password','密码','密碼','Password','varchar',200,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ygda','bz','备注','備註','Remark','varchar',200,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ygda','ywyflag','业务员标识','業務員標識','Salesperson','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ygda','czyflag','操作员标识','操作員標識','Operator','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ygda','flag','使用标识','使用標識','In use','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ygda','checkflag','审核标识','審核標識','Audit state','char',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ygda','mrckdh','默认仓库','默認倉庫','Default warehouse','varchar',6,1,NULL);

-- yhqxb (用户权限)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('yhqxb','groupno','组或用户编号','組或用戶編號','Holder','varchar',6,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('yhqxb','formno','窗体名称','窗體名稱','Form','varchar',20,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('yhqxb','ponoff','允许打开','允許打開','Open','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('yhqxb','psearch','查询','查詢','Search','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('yhqxb','pinsert','新增','新增','Add','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('yhqxb','pedit','修改','修改','Modify','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('yhqxb','pdelete','删除','刪除','Delete','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('yhqxb','pprint','打印','打印','Print','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('yhqxb','papprove','批准','批准','Approve','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('yhqxb','pcheck','审核','審核','Audit','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('yhqxb','pother1','价格权限','價格權限','Prices','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('yhqxb','pother2','设计权限','設計權限','Design','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('yhqxb','pother3','备用权限','備用權限','Spare right','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('yhqxb','flag','权限类型','權限類型','Holder kind','char',1,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('yhqxb','formname','窗体标题','窗體標題','Window','varchar',40,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('yhqxb','funcno','上级菜单','上級菜單','Menu group','varchar',2,0,'查询语句的别名');

-- forminfo (窗体)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('forminfo','formno','窗体名称','窗體名稱','Form','varchar',30,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('forminfo','name','窗体标题','窗體標題','Window','varchar',40,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('forminfo','funcno','上级菜单','上級菜單','Menu group','varchar',2,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('forminfo','menu_order','菜单编号','菜單編號','Menu position','varchar',50,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('forminfo','imgindex','图标序号','圖標序號','Icon','int',4,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('forminfo','formmodel','窗体模式','窗體模式','Window mode','varchar',10,1,NULL);

-- ygkq (员工考勤记录)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ygkq','ID','记录号','記錄號','Record no.','int',4,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ygkq','dh','员工编号','員工編號','Employee no.','nvarchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ygkq','khrq','考勤日期','考勤日期','Day','datetime',8,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ygkq','sbsj','上班时间','上班時間','Sign-in','nvarchar',8,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ygkq','xbsj','下班时间','下班時間','Sign-out','nvarchar',8,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ygkq','memos','备注','備註','Remark','nvarchar',200,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ygkq','ygxm','姓名','姓名','Name','varchar',20,1,'查询语句的别名');

-- UserFormGridSet (窗体GRID的COLUMN宽度记录)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('UserFormGridSet','UserNo','用户编号','用戶編號','User no.','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('UserFormGridSet','FormName','窗体名称','窗體名稱','Form','varchar',30,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('UserFormGridSet','GridItemName','列名称','列名稱','Column','varchar',50,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('UserFormGridSet','GridItemLen','列宽度','列寬度','Width','int',4,1,NULL);

-- reportset (报表设置)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('reportset','report_no','报表编号','報表編號','Report no.','varchar',30,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('reportset','report_name','报表名称','報表名稱','Report','varchar',30,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('reportset','master_sql','主表语句','主表語句','Statement','varchar',8000,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('reportset','master_where','条件','條件','Condition','varchar',50,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('reportset','genus_model','报表类型','報表類型','Report kind','varchar',20,1,NULL);

-- sjzdzb (数据字典主表)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('sjzdzb','tablename','表名称','表名稱','Table','varchar',30,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('sjzdzb','tablecaption','表中文名称','表中文名稱','Table caption','varchar',30,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('sjzdzb','bz','备注','備註','Remark','varchar',50,1,NULL);

-- sjzdcb (数据字典从表)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('sjzdcb','tablename','表名称','表名稱','Table','varchar',30,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('sjzdcb','fieldname','字段名称','字段名稱','Field','varchar',30,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('sjzdcb','dcompontcaption','字段简体标题','字段簡體標題','Caption','varchar',30,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('sjzdcb','Tcompontcaption','字段繁体标题','字段繁體標題','Traditional caption','varchar',30,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('sjzdcb','Ecompontcaption','字段英文标题','字段英文標題','English caption','varchar',30,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('sjzdcb','fieldtype','类型','類型','Type','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('sjzdcb','fieldlength','长度','長度','Length','int',4,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('sjzdcb','flag','显示标志','顯示標誌','Visible','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('sjzdcb','bz','备注','備註','Remark','varchar',50,1,NULL);

-- ckzy (窗口资源)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ckzy','compontname','组件名称','組件名稱','Component','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ckzy','dcompontcaption','简体标题','簡體標題','Caption','varchar',30,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ckzy','Tcompontcaption','繁体标题','繁體標題','Traditional caption','varchar',30,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ckzy','Ecompontcaption','英文标题','英文標題','English caption','varchar',30,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('ckzy','Fonttype','字体','字體','Font','varchar',30,1,NULL);

-- xxts (信息提示)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xxts','id','编号','編號','Id','int',4,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xxts','name','内容','內容','Text','varchar',200,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xxts','bz','备注','備註','Remark','varchar',50,1,NULL);

-- ---------------------------------------------------------------------------
-- Customers and suppliers, company, categories, size and colour groups,
-- products. The partner windows neither show nor set jdrq and ywy.
-- ---------------------------------------------------------------------------
-- khcsda (客户厂商档案)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('khcsda','khcsdh','客户厂商代号','客戶廠商代號','Partner code','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('khcsda','khcsflag','客户厂商标识','客戶廠商標識','Customer or supplier','char',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('khcsda','mc','名称','名稱','Name','varchar',60,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('khcsda','jc','简称','簡稱','Short name','varchar',60,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('khcsda','tel','电话','電話','Telephone','varchar',50,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('khcsda','sj','手机','手機','Mobile','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('khcsda','fax','传真','傳真','Fax','varchar',50,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('khcsda','gj','国家','國家','Country','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('khcsda','state','省份','省份','Province','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('khcsda','city','城市','城市','City','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('khcsda','address','地址','地址','Address','varchar',100,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('khcsda','zip','邮编','郵編','Postal code','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('khcsda','email','邮件地址','郵件地址','E-mail','varchar',100,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('khcsda','net','网址','網址','Web site','varchar',100,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('khcsda','lxr','联系人','聯繫人','Contact','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('khcsda','fktj','付款条件','付款條件','Payment terms','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('khcsda','khlb','类别','類別','Partner category','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('khcsda','sh','税号','稅號','Tax no.','varchar',50,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('khcsda','zh','帐号','帳號','Bank account','varchar',50,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('khcsda','frdb','法人代表','法人代表','Legal representative','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('khcsda','khyh','开户银行','開戶銀行','Bank','varchar',50,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('khcsda','xydj','信用等级','信用等級','Credit rating','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('khcsda','jdrq','建档日期','建檔日期','Created on','datetime',8,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('khcsda','ywy','业务员','業務員','Salesperson','varchar',6,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('khcsda','czy','操作员','操作員','Operator','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('khcsda','flag','使用标识','使用標識','In use','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('khcsda','checkflag','审核标识','審核標識','Audit state','char',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('khcsda','khdh','客户代号','客戶代號','Customer code','varchar',20,1,'查询语句的别名');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('khcsda','csdh','厂商代号','廠商代號','Supplier code','varchar',20,1,'查询语句的别名');

-- gsda (公司档案)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('gsda','dh','编号','編號','Code','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('gsda','mc','公司名称','公司名稱','Company','varchar',100,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('gsda','lxr','联系人','聯繫人','Contact','nvarchar',60,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('gsda','tel','电话','電話','Telephone','varchar',60,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('gsda','sj','手机','手機','Mobile','varchar',60,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('gsda','fax','传真','傳真','Fax','varchar',60,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('gsda','address','公司地址','公司地址','Address','varchar',160,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('gsda','zip','邮编','郵編','Postal code','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('gsda','email','邮件地址','郵件地址','E-mail','varchar',100,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('gsda','net','网址','網址','Web site','varchar',100,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('gsda','bz','备注','備註','Remark','varchar',200,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('gsda','flag','使用标识','使用標識','In use','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('gsda','YB','备用','備用','Spare','nvarchar',20,0,NULL);

-- city (城市)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('city','gj','国家','國家','Country','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('city','state','省','省','Province','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('city','city','城市','城市','City','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('city','flag','使用标识','使用標識','In use','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('city','checkflag','审核标识','審核標識','Audit state','char',1,1,NULL);

-- cplb (产品类别)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cplb','dh','代号','代號','Code','varchar',30,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cplb','mc','名称','名稱','Name','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cplb','cs','层数','層數','Level','int',4,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cplb','bz','备注','備註','Remark','varchar',200,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cplb','flag','标识','標識','In use','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cplb','checkflag','审核标识','審核標識','Audit state','char',1,1,NULL);

-- cmyszzb (尺码颜色主表)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cmyszzb','zdh','组代号','組代號','Group code','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cmyszzb','zmc','组名称','組名稱','Group name','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cmyszzb','bz','备注','備註','Remark','varchar',200,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cmyszzb','flag','尺码颜色组标识','尺碼顏色組標識','Group kind','char',1,1,NULL);

-- cmyszcb (尺码颜色从表)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cmyszcb','zdh','组代号','組代號','Group code','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cmyszcb','cmysdh','尺码或颜色代号','尺碼或顏色代號','Size or colour','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cmyszcb','flag','尺码颜色组标识','尺碼顏色組標識','Group kind','char',1,1,NULL);

-- cpda (产品档案)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpda','item','产品型号','產品型號','Product code','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpda','pm','品名规格','品名規格','Name and spec','varchar',60,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpda','dwdh','单位编号','單位編號','Unit code','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpda','pfj','批发价','批發價','Wholesale price','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpda','lsj','零售价','零售價','Retail price','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpda','zdsj','最低售价','最低售價','Lowest price','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpda','cbj','成本价','成本價','Cost price','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpda','cbj1','成本价1','成本價1','Cost price 1','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpda','cbj2','成本价2','成本價2','Cost price 2','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpda','cbj3','成本价3','成本價3','Cost price 3','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpda','gysdh','厂商代号','廠商代號','Supplier code','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpda','zk','折扣(%)','折扣(%)','Discount %','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpda','zj','折价','折價','Price reduction','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpda','djrq','建档日期','建檔日期','Created on','datetime',8,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpda','bz','备注','備註','Remark','varchar',200,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpda','czy','操作员','操作員','Operator','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpda','cplb','产品类别','產品類別','Category','varchar',30,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpda','flag','使用标识','使用標識','In use','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpda','tm','条码','條碼','Barcode','varchar',50,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpda','selflag','选中','選中','Selected','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpda','selqty','选取数量','選取數量','Chosen qty','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpda','checkflag','审核标识','審核標識','Audit state','char',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpda','cmzdh','尺码组','尺碼組','Size group','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpda','yszdh','颜色组','顏色組','Colour group','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpda','csmc','厂商名称','廠商名稱','Supplier','varchar',60,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpda','cplbmc','品牌','品牌','Brand','varchar',20,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpda','dwmc','单位','單位','Unit','varchar',20,1,'查询语句的别名');

-- test (产品档案测试表)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('test','item','产品型号','產品型號','Product code','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('test','pm','品名规格','品名規格','Name and spec','varchar',60,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('test','dwdh','单位编号','單位編號','Unit code','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('test','pfj','批发价','批發價','Wholesale price','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('test','lsj','零售价','零售價','Retail price','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('test','zdsj','最低售价','最低售價','Lowest price','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('test','cbj','成本价','成本價','Cost price','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('test','cbj1','成本价1','成本價1','Cost price 1','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('test','cbj2','成本价2','成本價2','Cost price 2','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('test','cbj3','成本价3','成本價3','Cost price 3','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('test','gysdh','厂商代号','廠商代號','Supplier code','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('test','zk','折扣(%)','折扣(%)','Discount %','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('test','zj','折价','折價','Price reduction','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('test','djrq','建档日期','建檔日期','Created on','datetime',8,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('test','bz','备注','備註','Remark','varchar',200,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('test','czy','操作员','操作員','Operator','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('test','cplb','产品类别','產品類別','Category','varchar',30,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('test','flag','使用标识','使用標識','In use','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('test','tm','条码','條碼','Barcode','varchar',50,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('test','selflag','选中','選中','Selected','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('test','selqty','选取数量','選取數量','Chosen qty','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('test','checkflag','审核标识','審核標識','Audit state','char',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('test','cmzdh','尺码组','尺碼組','Size group','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('test','yszdh','颜色组','顏色組','Colour group','varchar',6,1,NULL);

-- ---------------------------------------------------------------------------
-- Documents and stock. Hidden as shipped: the lines' document number, size
-- and colour codes, unit code and barcode; the sales line's cost price and
-- price reduction; the receipt and transfer line's flag; the adjustment
-- line's category code; the stock row's warehouse, size and colour codes,
-- category and remark. The sales line's flag (赠品) and the adjustment
-- line's flag (索赔) show.
-- ---------------------------------------------------------------------------
-- rkdzb (入库主表)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('rkdzb','ckdh','仓库名称','倉庫名稱','Warehouse','varchar',10,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('rkdzb','rkdh','入库单号','入庫單號','Receipt no.','varchar',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('rkdzb','khcsdh','厂商代号','廠商代號','Supplier code','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('rkdzb','djrq','入库日期','入庫日期','Receipt date','datetime',8,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('rkdzb','fktj','付款条件','付款條件','Payment terms','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('rkdzb','zk','折扣','折扣','Discount','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('rkdzb','zj','折价','折價','Price reduction','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('rkdzb','bz','备注','備註','Remark','varchar',200,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('rkdzb','czy','操作员','操作員','Operator','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('rkdzb','flag','使用标识','使用標識','In use','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('rkdzb','checkflag','审核标识','審核標識','Audit state','char',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('rkdzb','csmc','厂商名称','廠商名稱','Supplier','varchar',60,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('rkdzb','tm','条码','條碼','Barcode','varchar',50,1,'条码录入框，不保存');

-- rkdcb (入库从表)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('rkdcb','rkdh','入库单号','入庫單號','Receipt no.','varchar',12,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('rkdcb','item','产品型号','產品型號','Product code','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('rkdcb','cmdh','尺码代号','尺碼代號','Size code','varchar',6,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('rkdcb','ysdh','颜色代号','顏色代號','Colour code','varchar',6,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('rkdcb','sl','入库数量','入庫數量','Received qty','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('rkdcb','dj','成本价','成本價','Unit cost','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('rkdcb','bz','备注','備註','Remark','varchar',200,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('rkdcb','flag','赠品','贈品','Free','bit',1,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('rkdcb','xh','序号','序號','Line no.','int',4,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('rkdcb','je','金额','金額','Amount','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('rkdcb','tm','条码','條碼','Barcode','varchar',50,0,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('rkdcb','dwbh','单位编号','單位編號','Unit code','varchar',6,0,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('rkdcb','ItemName','品名规格','品名規格','Name and spec','varchar',60,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('rkdcb','dwmc','单位','單位','Unit','varchar',20,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('rkdcb','Ysmc','颜色','顏色','Colour','varchar',20,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('rkdcb','cmmc','尺码','尺碼','Size','varchar',20,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('rkdcb','csmc','厂商名称','廠商名稱','Supplier','varchar',60,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('rkdcb','cplbmc','品牌','品牌','Brand','varchar',20,1,'窗口的查找字段');

-- xsdzb (销售主表)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdzb','xsdh','销售单号','銷售單號','Sales no.','varchar',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdzb','ckdh','仓库名称','倉庫名稱','Warehouse','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdzb','khcsdh','客户代号','客戶代號','Customer code','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdzb','djrq','销售日期','銷售日期','Sales date','datetime',8,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdzb','xsfs','销售方式','銷售方式','Sales method','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdzb','fktj','付款条件','付款條件','Payment terms','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdzb','ywy','业务员','業務員','Salesperson','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdzb','zk','折扣','折扣','Discount','decimal',18,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdzb','zj','折价','折價','Price reduction','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdzb','czy','操作员','操作員','Operator','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdzb','bz','备注','備註','Remark','varchar',200,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdzb','flag','使用标识','使用標識','In use','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdzb','checkflag','审核标识','審核標識','Audit state','char',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdzb','zje','总金额','總金額','Total amount','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdzb','khmc','客户名称','客戶名稱','Customer','varchar',60,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdzb','ywymc','业务员姓名','業務員姓名','Salesperson name','varchar',20,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdzb','tm','条码','條碼','Barcode','varchar',50,1,'条码录入框，不保存');

-- xsdcb (销售从表)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdcb','xsdh','销售单号','銷售單號','Sales no.','varchar',12,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdcb','item','货号','貨號','Product code','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdcb','cmdh','尺码代号','尺碼代號','Size code','varchar',6,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdcb','ysdh','颜色代号','顏色代號','Colour code','varchar',6,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdcb','sl','销售数量','銷售數量','Sold qty','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdcb','dj','销售单价','銷售單價','Unit price','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdcb','zj','折价','折價','Price reduction','decimal',12,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdcb','bz','备注','備註','Remark','varchar',200,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdcb','flag','赠品','贈品','Gift','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdcb','xh','序号','序號','Line no.','int',4,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdcb','cbj','成本价','成本價','Cost price','decimal',12,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdcb','lsj','零售价','零售價','Retail price','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdcb','zk','折扣%','折扣%','Discount %','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdcb','je','金额','金額','Amount','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdcb','SerNo','行号','行號','Row','int',4,0,'窗口的计算字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdcb','tm','条码','條碼','Barcode','varchar',50,0,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdcb','dwbh','单位编号','單位編號','Unit code','varchar',6,0,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdcb','ItemName','品名规格','品名規格','Name and spec','varchar',60,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdcb','dwmc','单位','單位','Unit','varchar',20,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdcb','Ysmc','颜色','顏色','Colour','varchar',20,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdcb','cmmc','尺码','尺碼','Size','varchar',20,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdcb','khmc','厂商名称','廠商名稱','Supplier','varchar',60,1,'查找字段：货品的厂商名称');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xsdcb','cplbmc','品牌','品牌','Brand','varchar',20,1,'窗口的查找字段');

-- dbdzb (调拨主表)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdzb','dbdh','调拨单号','調撥單號','Transfer no.','varchar',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdzb','ckdh1','调出仓库','調出倉庫','From warehouse','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdzb','ckdh2','调入仓库','調入倉庫','To warehouse','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdzb','djrq','调拨日期','調撥日期','Transfer date','datetime',8,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdzb','dbyy','调拨原因','調撥原因','Reason','varchar',1000,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdzb','bz','备注','備註','Remark','varchar',200,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdzb','czy','操作员','操作員','Operator','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdzb','flag','使用标识','使用標識','In use','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdzb','checkflag','审核标识','審核標識','Audit state','char',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdzb','tm','条码','條碼','Barcode','varchar',50,1,'条码录入框，不保存');

-- dbdcb (调拨从表)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdcb','dbdh','调拨单号','調撥單號','Transfer no.','varchar',12,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdcb','item','产品型号','產品型號','Product code','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdcb','cmdh','尺码代号','尺碼代號','Size code','varchar',6,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdcb','ysdh','颜色代号','顏色代號','Colour code','varchar',6,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdcb','sl','调拨数量','調撥數量','Transferred qty','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdcb','dj','销售单价','銷售單價','Unit price','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdcb','bz','备注','備註','Remark','varchar',200,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdcb','flag','赠品','贈品','Free','bit',1,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdcb','xh','序号','序號','Line no.','int',4,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdcb','cbj','成本价','成本價','Cost price','decimal',12,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdcb','lsj','零售价','零售價','Retail price','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdcb','zk','折扣%','折扣%','Discount %','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdcb','je','金额','金額','Amount','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdcb','SerNo','行号','行號','Row','int',4,0,'窗口的计算字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdcb','tm','条码','條碼','Barcode','varchar',50,0,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdcb','dwbh','单位编号','單位編號','Unit code','varchar',6,0,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdcb','ItemName','品名规格','品名規格','Name and spec','varchar',60,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdcb','dwmc','单位','單位','Unit','varchar',20,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdcb','Ysmc','颜色','顏色','Colour','varchar',20,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdcb','cmmc','尺码','尺碼','Size','varchar',20,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdcb','csmc','厂商名称','廠商名稱','Supplier','varchar',60,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('dbdcb','cplbmc','品牌','品牌','Brand','varchar',20,1,'窗口的查找字段');

-- pdzbzb (盘点准备主表)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdzbzb','pddh','盘点单号','盤點單號','Stocktaking no.','varchar',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdzbzb','ckdh','仓库代号','倉庫代號','Warehouse code','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdzbzb','djrq','单据日期','單據日期','Document date','datetime',8,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdzbzb','checkflag','审核标识','審核標識','Audit state','char',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdzbzb','bz','备注','備註','Remark','varchar',200,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdzbzb','tm','条码','條碼','Barcode','varchar',50,1,'条码录入框，不保存');

-- pdzbcb (盘点准备从表)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdzbcb','pddh','盘点单号','盤點單號','Stocktaking no.','varchar',12,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdzbcb','item','产品型号','產品型號','Product code','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdzbcb','cmdh','尺码代号','尺碼代號','Size code','varchar',6,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdzbcb','ysdh','颜色代号','顏色代號','Colour code','varchar',6,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdzbcb','kcsl','帐面数量','帳面數量','Book qty','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdzbcb','pdsl','盘点数量','盤點數量','Counted qty','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdzbcb','bz','备注','備註','Remark','varchar',200,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdzbcb','xh','序号','序號','Line no.','int',4,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdzbcb','pdflag','盘点标识','盤點標識','Stocktaking mark','char',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdzbcb','pm','品名规格','品名規格','Name and spec','varchar',60,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdzbcb','dwdh','单位编号','單位編號','Unit code','varchar',6,0,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdzbcb','dwmc','单位','單位','Unit','varchar',20,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdzbcb','ysmc','颜色','顏色','Colour','varchar',20,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdzbcb','cmmc','尺码','尺碼','Size','varchar',20,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdzbcb','cplb','产品类别','產品類別','Category','varchar',30,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdzbcb','cplbmc','品牌','品牌','Brand','varchar',20,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdzbcb','yksl','盈亏数量','盈虧數量','Difference','decimal',12,1,'窗口的计算字段');

-- pdtzzb (盘点调整主表)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdtzzb','pddh','盘点单号','盤點單號','Stocktaking no.','varchar',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdtzzb','tzdh','调整单号','調整單號','Adjustment no.','varchar',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdtzzb','ckdh','仓库代号','倉庫代號','Warehouse code','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdtzzb','djrq','单据日期','單據日期','Document date','datetime',8,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdtzzb','checkflag','审核标识','審核標識','Audit state','char',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdtzzb','bz','备注','備註','Remark','varchar',200,1,NULL);

-- pdtzcb (盘点调整从表)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdtzcb','tzdh','调整单号','調整單號','Adjustment no.','varchar',12,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdtzcb','xh','序号','序號','Line no.','int',4,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdtzcb','item','产品型号','產品型號','Product code','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdtzcb','cmdh','尺码代号','尺碼代號','Size code','varchar',6,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdtzcb','ysdh','颜色代号','顏色代號','Colour code','varchar',6,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdtzcb','sl','调整数量','調整數量','Adjusted qty','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdtzcb','bz','备注','備註','Remark','varchar',200,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdtzcb','kcsl','帐面数量','帳面數量','Book qty','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdtzcb','pdsl','盘点数量','盤點數量','Counted qty','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdtzcb','cbj','成本价','成本價','Cost price','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdtzcb','je','调整金额','調整金額','Adjusted amount','numeric',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdtzcb','flag','索赔','索賠','Claim','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdtzcb','pm','品名规格','品名規格','Name and spec','varchar',60,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdtzcb','dwdh','单位编号','單位編號','Unit code','varchar',6,0,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdtzcb','dwmc','单位','單位','Unit','varchar',20,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdtzcb','ysmc','颜色','顏色','Colour','varchar',20,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdtzcb','cmmc','尺码','尺碼','Size','varchar',20,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdtzcb','cplb','产品类别','產品類別','Category','varchar',30,0,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('pdtzcb','cplbmc','品牌','品牌','Brand','varchar',20,1,'窗口的查找字段');

-- cpkc (产品库存)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpkc','ckdh','仓库代号','倉庫代號','Warehouse code','varchar',6,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpkc','item','产品型号','產品型號','Product code','varchar',20,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpkc','cmdh','尺码代号','尺碼代號','Size code','varchar',6,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpkc','ysdh','颜色代号','顏色代號','Colour code','varchar',6,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpkc','cksl','仓库数量','倉庫數量','Stock qty','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpkc','aqsl','安全数量','安全數量','Safety qty','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpkc','bz','备注','備註','Remark','varchar',200,0,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpkc','selflag','选中','選中','Selected','bit',1,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpkc','selqty','选取数量','選取數量','Chosen qty','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpkc','tm','条码','條碼','Barcode','varchar',200,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpkc','qckcsl','期初数量','期初數量','Opening qty','decimal',12,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpkc','ckmc','仓库','倉庫','Warehouse','varchar',20,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpkc','pm','品名规格','品名規格','Name and spec','varchar',60,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpkc','dwdh','单位编号','單位編號','Unit code','varchar',6,0,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpkc','dwmc','单位','單位','Unit','varchar',20,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpkc','ysmc','颜色','顏色','Colour','varchar',20,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpkc','cmmc','尺码','尺碼','Size','varchar',20,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpkc','cplb','产品类别','產品類別','Category','varchar',30,0,'查询语句的别名');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpkc','cplbmc','品牌','品牌','Brand','varchar',20,1,'窗口的查找字段');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('cpkc','csmc','厂商名称','廠商名稱','Supplier','varchar',60,1,'窗口的查找字段');

-- ---------------------------------------------------------------------------
-- System parameters, last: its csmc (参数名称) must not caption the supplier
-- name csmc of the statements.
-- ---------------------------------------------------------------------------
-- xtcsb (系统参数)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xtcsb','dh','参数编号','參數編號','Parameter no.','varchar',6,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xtcsb','csmc','参数名称','參數名稱','Parameter','varchar',30,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xtcsb','csz','参数值','參數值','Value','varchar',8,1,NULL);
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('xtcsb','bz','备注','備註','Remark','varchar',200,1,NULL);

-- ---------------------------------------------------------------------------
-- Column aliases of the statements (PublicData).
-- ---------------------------------------------------------------------------
-- PublicData (公共数据)
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','itemGX','选中','選中','Selected','bit',1,1,'条码选货的选中标记');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','xqsl','选取数量','選取數量','Chosen qty','decimal',12,1,'条码选货的选取数量');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','dh1','一级代号','一級代號','Level 1 code','varchar',3,1,'类别树');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','dh2','二级代号','二級代號','Level 2 code','varchar',3,1,'类别树');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','dh3','三级代号','三級代號','Level 3 code','varchar',3,1,'类别树');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','dh4','四级代号','四級代號','Level 4 code','varchar',3,1,'类别树');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','cs1','一级类别','一級類別','Level 1 category','varchar',3,1,'类别树');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','cs2','二级类别','二級類別','Level 2 category','varchar',6,1,'类别树');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','cs3','三级类别','三級類別','Level 3 category','varchar',9,1,'类别树');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','cs4','四级类别','四級類別','Level 4 category','varchar',12,1,'类别树');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','maxdh','最大代号','最大代號','Highest code','varchar',30,1,'新类别编号');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','khdh','客户代号','客戶代號','Customer code','varchar',20,1,'客户代号');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','csdh','厂商代号','廠商代號','Supplier code','varchar',20,1,'厂商代号');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','khmc','客户名称','客戶名稱','Customer','varchar',60,1,'客户名称');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','csmc','厂商名称','廠商名稱','Supplier','varchar',60,1,'厂商名称');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','csjc','厂商','廠商','Supplier name','varchar',60,1,'入库报表的厂商名称');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','ckmc','仓库','倉庫','Warehouse','varchar',20,1,'仓库名称');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','dwmc','单位','單位','Unit','varchar',20,1,'单位名称');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','ysmc','颜色','顏色','Colour','varchar',20,1,'颜色名称');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','cmmc','尺码','尺碼','Size','varchar',20,1,'尺码名称');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','cplbmc','品牌','品牌','Brand','varchar',20,1,'产品类别名称');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','pmgg','品名规格','品名規格','Name and spec','varchar',60,1,'产品名称');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','xsj','折后售价','折後售價','Discounted price','decimal',12,1,'零售价乘折扣');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','serverdate','服务器日期','服務器日期','Server date','datetime',8,1,'服务器时钟');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','Language','标题','標題','Caption','varchar',30,1,'字典标题');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','ygxm','姓名','姓名','Name','varchar',20,1,'考勤记录的员工姓名');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','cxrq','日期','日期','Date','datetime',8,1,'货品进出查询');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','cxysmc','颜色','顏色','Colour','varchar',20,1,'查询的颜色名称');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','cxcmmc','尺码','尺碼','Size','varchar',20,1,'查询的尺码名称');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','cxsl','数量','數量','Quantity','decimal',12,1,'查询的数量');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','cxdj','单价','單價','Unit price','decimal',12,1,'货品进出查询');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','cxje','金额','金額','Amount','decimal',12,1,'查询的金额');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','cxzy','摘要','摘要','Movement','varchar',4,1,'货品进出查询的类别');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','cxdh','单号','單號','Document no.','varchar',12,1,'货品进出查询');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','ckslzj','总计','總計','Total','decimal',12,1,'各仓库合计');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','rkcbj','成本价','成本價','Cost price','decimal',12,1,'成本价');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','cxqhje','存货金额','存貨金額','Stock value','decimal',12,1,'库存乘成本价');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','rksl','入库数量','入庫數量','Received qty','decimal',12,1,'入库数量合计');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','dcsl','调出数量','調出數量','Transferred-out qty','decimal',12,1,'调出数量合计');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','dlsl','调入数量','調入數量','Transferred-in qty','decimal',12,1,'检测库存的调入数量');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','xssl','数量','數量','Quantity','decimal',12,1,'销售或单据数量');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','tzsl','调整数量','調整數量','Adjusted qty','decimal',12,1,'调整数量合计');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','sjcksl','实际库存数量','實際庫存數量','Recomputed qty','decimal',12,1,'检测库存的应有库存');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','xsdj','销售价','銷售價','Sales price','decimal',12,1,'销售单价');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','xsje','销售额','銷售額','Sales amount','decimal',12,1,'销售金额');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','xscbj','成本价','成本價','Cost price','decimal',12,1,'销售行的成本价');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','xscb','销售成本','銷售成本','Cost of sales','decimal',12,1,'数量乘成本价');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','xslr','销售毛利','銷售毛利','Gross profit','decimal',12,1,'销售额减销售成本');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','xsjj','销售折价','銷售折價','Price reduction','decimal',12,1,'销售行的折价');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','sjxsje','实销金额','實銷金額','Net sales','decimal',12,1,'销售额减折价');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','mlje','毛利金额','毛利金額','Margin','decimal',12,1,'销售报表');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','mll','毛利率','毛利率','Margin rate','decimal',12,1,'毛利除以销售额');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','xsrq','销售日期','銷售日期','Sales date','datetime',8,1,'销售日期');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','cxxsdh','销售单号','銷售單號','Sales no.','varchar',12,1,'付款条件报表');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','rkje','入库金额','入庫金額','Receipt amount','decimal',12,1,'入库金额合计');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','cbhj','成本合计','成本合計','Total cost','decimal',12,1,'入库数量乘单价');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','dbsl','调拨数量','調撥數量','Transferred qty','decimal',12,1,'调拨报表');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','dcck','调出仓库','調出倉庫','From warehouse','varchar',20,1,'调拨报表');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','dlck','调入仓库','調入倉庫','To warehouse','varchar',20,1,'调拨报表');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','SalerID','业务员代号','業務員代號','Salesperson code','varchar',6,1,'利润报表');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','SalerName','业务员姓名','業務員姓名','Salesperson','varchar',20,1,'利润报表');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','qmsl','上月期末数量','上月期末數量','Previous closing qty','decimal',12,1,'月结作业');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','qmje','上月期末金额','上月期末金額','Previous closing amount','decimal',12,1,'月结作业');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','xscbje','销售成本金额','銷售成本金額','Sales at cost','decimal',12,1,'结帐作业');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','tzje','调整金额','調整金額','Adjusted amount','decimal',12,1,'结帐作业');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','tjsl','调减数量','調減數量','Adjusted-down qty','decimal',12,1,'结帐作业');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','tjje','调减金额','調減金額','Adjusted-down amount','decimal',12,1,'结帐作业');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','dcje','调出金额','調出金額','Transfer-out amount','decimal',12,1,'结帐作业');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','dbckcbje','调出成本金额','調出成本金額','Transfer-out cost','decimal',12,1,'结帐作业');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','drsl','调入数量','調入數量','Transferred-in qty','decimal',12,1,'结帐作业');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','drje','调入金额','調入金額','Transfer-in amount','decimal',12,1,'结帐作业');
insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,flag,bz) values ('PublicData','dbrkcbje','调入成本金额','調入成本金額','Transfer-in cost','decimal',12,1,'结帐作业');
