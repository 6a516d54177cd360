-- Vestra database schema.
-- Types are written as SQL Server types, the loader maps them per backend.
-- There are no foreign keys and no triggers: every reference between tables
-- is kept by the statements of the application.
-- Grammar kept by the loader: one column per line, an optional last
-- "primary key (...)" item, and plain "create [unique] index" statements.

-- ---------------------------------------------------------------------------
-- System tables: operators, groups, rights, menu, parameters, attendance,
-- grid widths, report catalogue, data dictionary.
-- ---------------------------------------------------------------------------

-- Employees, also the operators who may log in (password stored encoded).
create table ygda (
  dh varchar(6) not null,
  mc varchar(20),
  bmdh varchar(6),
  groupno varchar(4),
  password varchar(200),
  bz varchar(200),
  ywyflag bit,
  czyflag bit,
  flag bit,
  checkflag char(1),
  mrckdh varchar(6),
  primary key (dh)
);

create table groupinfo (
  groupno varchar(4) not null,
  groupname varchar(12),
  primary key (groupno)
);

-- One row grants one holder one window: flag 1 = group row, 2 = user row.
create table yhqxb (
  groupno varchar(6) not null,
  formno varchar(20) not null,
  ponoff bit,
  psearch bit,
  pinsert bit,
  pedit bit,
  pdelete bit,
  pprint bit,
  papprove bit,
  pcheck bit,
  pother1 bit,
  pother2 bit,
  pother3 bit,
  flag char(1),
  primary key (groupno, formno)
);

-- The catalogue of windows and menu entries.
create table forminfo (
  formno varchar(30) not null,
  name varchar(40),
  funcno varchar(2),
  menu_order varchar(50),
  imgindex int,
  formmodel varchar(10),
  primary key (formno)
);

create table xtcsb (
  dh varchar(6) not null,
  csmc varchar(30),
  csz varchar(8),
  bz varchar(200),
  primary key (dh)
);

-- Attendance sign-in. ID is an identity column and the primary key.
create table ygkq (
  ID int identity,
  dh nvarchar(6),
  khrq datetime,
  sbsj nvarchar(8),
  xbsj nvarchar(8),
  memos nvarchar(200)
);

-- Remembered grid column widths, no key.
create table UserFormGridSet (
  UserNo varchar(6),
  FormName varchar(30),
  GridItemName varchar(50),
  GridItemLen int
);

-- Report catalogue. master_sql is wider than the 2000 characters the old
-- catalogue had: the goods movement query stores its four-part union here,
-- which is longer than that, and a length check would reject the write.
create table reportset (
  report_no varchar(30) not null,
  report_name varchar(30),
  master_sql varchar(8000),
  master_where varchar(50),
  genus_model varchar(20),
  primary key (report_no)
);

-- Data dictionary: table captions and field captions.
create table sjzdzb (
  tablename varchar(30) not null,
  tablecaption varchar(30),
  bz varchar(50),
  primary key (tablename)
);

-- No key, (tablename, fieldname) is treated as unique by the application.
create table sjzdcb (
  tablename varchar(30),
  fieldname varchar(30),
  dcompontcaption varchar(30),
  Tcompontcaption varchar(30),
  Ecompontcaption varchar(30),
  fieldtype varchar(20),
  fieldlength int,
  flag bit,
  bz varchar(50)
);

-- Component captions, kept in the schema, unused by the windows.
create table ckzy (
  compontname varchar(20) not null,
  dcompontcaption varchar(30),
  Tcompontcaption varchar(30),
  Ecompontcaption varchar(30),
  Fonttype varchar(30),
  primary key (compontname)
);

-- Kept in the schema, unused by the windows.
create table xxts (
  id int not null,
  name varchar(200),
  bz varchar(50),
  primary key (id)
);

-- Kept in the schema, unused by the windows.
create table yhda (
  dh varchar(6) not null,
  mc varchar(20),
  bz varchar(200),
  flag bit,
  checkflag char(1) default '1',
  primary key (dh)
);

-- ---------------------------------------------------------------------------
-- Master data: code tables, partners, company, categories, size and colour
-- groups, product archive.
-- ---------------------------------------------------------------------------

-- Units of measure.
create table dw (
  dh varchar(6) not null,
  mc varchar(20),
  bz varchar(200),
  flag bit,
  checkflag char(1) default '1',
  primary key (dh)
);

-- Colours.
create table ys (
  dh varchar(6) not null,
  mc varchar(20),
  bz varchar(200),
  flag bit,
  checkflag char(1) default '1',
  primary key (dh)
);

-- Sizes.
create table cm (
  dh varchar(6) not null,
  mc varchar(20),
  bz varchar(200),
  flag bit,
  checkflag char(1) default '1',
  primary key (dh)
);

-- Departments.
create table bm (
  dh varchar(6) not null,
  mc varchar(20),
  bz varchar(200),
  flag bit,
  checkflag char(1) default '1',
  primary key (dh)
);

-- Warehouses.
create table ck (
  dh varchar(6) not null,
  mc varchar(20),
  bz varchar(200),
  flag bit,
  checkflag char(1) default '1',
  primary key (dh)
);

-- Payment terms.
create table fktj (
  dh varchar(6) not null,
  mc varchar(20),
  bz varchar(200),
  flag bit,
  checkflag char(1) default '1',
  primary key (dh)
);

-- Sales methods.
create table xsfs (
  dh varchar(6) not null,
  mc varchar(20),
  bz varchar(200),
  flag bit,
  checkflag char(1) default '1',
  primary key (dh)
);

-- Customers (khcsflag 1) and suppliers (khcsflag 2), one code may be both.
create table khcsda (
  khcsdh varchar(20) not null,
  khcsflag char(1) not null,
  mc varchar(60),
  jc varchar(60),
  tel varchar(50),
  sj varchar(20),
  fax varchar(50),
  gj varchar(20),
  state varchar(20),
  city varchar(20),
  address varchar(100),
  zip varchar(6),
  email varchar(100),
  net varchar(100),
  lxr varchar(20),
  fktj varchar(6),
  khlb varchar(6),
  sh varchar(50),
  zh varchar(50),
  frdb varchar(20),
  khyh varchar(50),
  xydj varchar(6),
  jdrq datetime,
  ywy varchar(6),
  czy varchar(6),
  flag bit,
  checkflag char(1) default '1',
  primary key (khcsdh, khcsflag)
);

-- The own record of the company.
create table gsda (
  dh varchar(20) not null,
  mc varchar(100),
  lxr nvarchar(60),
  tel varchar(60),
  sj varchar(60),
  fax varchar(60),
  address varchar(160),
  zip varchar(6),
  email varchar(100),
  net varchar(100),
  bz varchar(200),
  flag bit,
  YB nvarchar(20),
  primary key (dh)
);

-- Kept in the schema, unused by the windows.
create table city (
  gj varchar(20) not null,
  state varchar(20) not null,
  city varchar(20) not null,
  flag bit,
  checkflag char(1) default '1',
  primary key (gj, state, city)
);

-- Category tree: three code characters per level, up to four levels.
create table cplb (
  dh varchar(30) not null,
  mc varchar(20),
  cs int,
  bz varchar(200),
  flag bit,
  checkflag char(1) default '1',
  primary key (dh)
);

-- Size groups (flag 1) and colour groups (flag 2).
create table cmyszzb (
  zdh varchar(6) not null,
  zmc varchar(20),
  bz varchar(200),
  flag char(1) not null,
  primary key (zdh, flag)
);

create table cmyszcb (
  zdh varchar(6) not null,
  cmysdh varchar(6) not null,
  flag char(1) not null,
  primary key (zdh, cmysdh, flag)
);

-- Product archive, one row per product model.
create table cpda (
  item varchar(20) not null,
  pm varchar(60),
  dwdh varchar(6),
  pfj decimal(12,2),
  lsj decimal(12,2),
  zdsj decimal(12,2),
  cbj decimal(12,3),
  cbj1 decimal(12,3),
  cbj2 decimal(12,3),
  cbj3 decimal(12,3),
  gysdh varchar(20),
  zk decimal(12,2),
  zj decimal(12,2),
  djrq datetime,
  bz varchar(200),
  czy varchar(6),
  cplb varchar(30),
  flag bit,
  tm varchar(50),
  selflag bit default 0,
  selqty decimal(12,2),
  checkflag char(1) default '1',
  cmzdh varchar(6),
  yszdh varchar(6),
  primary key (item)
);

-- The columns of the product archive without key, kept in the schema, unused.
create table test (
  item varchar(20),
  pm varchar(60),
  dwdh varchar(6),
  pfj decimal(12,2),
  lsj decimal(12,2),
  zdsj decimal(12,2),
  cbj decimal(12,3),
  cbj1 decimal(12,3),
  cbj2 decimal(12,3),
  cbj3 decimal(12,3),
  gysdh varchar(20),
  zk decimal(12,2),
  zj decimal(12,2),
  djrq datetime,
  bz varchar(200),
  czy varchar(6),
  cplb varchar(30),
  flag bit,
  tm varchar(50),
  selflag bit,
  selqty decimal(12,2),
  checkflag char(1),
  cmzdh varchar(6),
  yszdh varchar(6)
);

-- ---------------------------------------------------------------------------
-- Documents and stock. Headers end in zb, lines in cb. The stock key is
-- warehouse, item, size, colour ("999" stands for a missing size or colour).
-- ---------------------------------------------------------------------------

-- Goods receipt header. ckdh is ten characters wide here.
create table rkdzb (
  ckdh varchar(10),
  rkdh varchar(12) not null,
  khcsdh varchar(20),
  djrq datetime,
  fktj varchar(20),
  zk decimal(12,2),
  zj decimal(12,2),
  bz varchar(200),
  czy varchar(20),
  flag bit,
  checkflag char(1) default '1',
  primary key (rkdh)
);

-- Goods receipt lines: one product, size and colour at most once per receipt.
create table rkdcb (
  rkdh varchar(12) not null,
  item varchar(20) not null,
  cmdh varchar(6) not null,
  ysdh varchar(6) not null,
  sl decimal(12,2),
  dj decimal(12,2),
  bz varchar(200),
  flag bit,
  xh int,
  je decimal(12,2),
  primary key (rkdh, item, cmdh, ysdh)
);

-- Sales header.
create table xsdzb (
  xsdh varchar(12) not null,
  ckdh varchar(6),
  khcsdh varchar(20),
  djrq datetime,
  xsfs varchar(6),
  fktj varchar(6),
  ywy varchar(6),
  zk decimal(18,2),
  zj decimal(12,2),
  czy varchar(6),
  bz varchar(200),
  flag bit,
  checkflag char(1) default '1',
  zje decimal(12,2),
  primary key (xsdh)
);

-- Sales lines. The same stock key may occur on several lines.
create table xsdcb (
  xsdh varchar(12) not null,
  item varchar(20),
  cmdh varchar(6),
  ysdh varchar(6),
  sl decimal(12,2),
  dj decimal(12,2),
  zj decimal(12,2),
  bz varchar(200),
  flag bit,
  xh int not null,
  cbj decimal(12,3),
  lsj decimal(12,2),
  zk decimal(12,2),
  je decimal(12,2),
  primary key (xsdh, xh)
);

-- Transfer header: from ckdh1 to ckdh2.
create table dbdzb (
  dbdh varchar(12) not null,
  ckdh1 varchar(6),
  ckdh2 varchar(6),
  djrq datetime,
  dbyy varchar(1000),
  bz varchar(200),
  czy varchar(6),
  flag bit,
  checkflag char(1) default '1',
  primary key (dbdh)
);

create table dbdcb (
  dbdh varchar(12) not null,
  item varchar(20),
  cmdh varchar(6),
  ysdh varchar(6),
  sl decimal(12,2),
  dj decimal(12,3),
  bz varchar(200),
  flag bit,
  xh int not null,
  cbj decimal(12,3),
  lsj decimal(12,2),
  zk decimal(12,2),
  je decimal(12,2),
  primary key (dbdh, xh)
);

-- Stocktaking header (prepared and counted on the same rows).
create table pdzbzb (
  pddh varchar(12) not null,
  ckdh varchar(6),
  djrq datetime,
  checkflag char(1),
  bz varchar(200),
  primary key (pddh)
);

create table pdzbcb (
  pddh varchar(12) not null,
  item varchar(20),
  cmdh varchar(6),
  ysdh varchar(6),
  kcsl numeric(12,2),
  pdsl numeric(12,2),
  bz varchar(200),
  xh int not null,
  pdflag char(1),
  primary key (pddh, xh)
);

-- Stock adjustment header. pddh is NULL on an adjustment entered by hand.
create table pdtzzb (
  pddh varchar(12),
  tzdh varchar(12) not null,
  ckdh varchar(6),
  djrq datetime,
  checkflag char(1),
  bz varchar(200),
  primary key (tzdh)
);

create table pdtzcb (
  tzdh varchar(12) not null,
  xh int not null,
  item varchar(20),
  cmdh varchar(6),
  ysdh varchar(6),
  sl numeric(12,2),
  bz varchar(200),
  kcsl numeric(12,2),
  pdsl numeric(12,2),
  cbj numeric(12,2),
  je numeric(12,2),
  flag bit,
  primary key (tzdh, xh)
);

-- Current stock per stock key. cksl may go negative.
create table cpkc (
  ckdh varchar(6) not null,
  item varchar(20) not null,
  cmdh varchar(6) not null,
  ysdh varchar(6) not null,
  cksl decimal(12,2),
  aqsl decimal(12,2),
  bz varchar(200),
  selflag bit default 0,
  selqty decimal(12,2),
  tm varchar(200),
  qckcsl decimal(12,2),
  primary key (ckdh, item, cmdh, ysdh)
);

-- ---------------------------------------------------------------------------
-- Period closing and costing.
-- ---------------------------------------------------------------------------

-- Monthly stock per month and stock key, written by the month-end closing.
create table cpykc (
  ny varchar(6),
  ckdh varchar(6),
  item varchar(20),
  ysdh varchar(6),
  cmdh varchar(6),
  qckcsl numeric(12,2),
  qckccbj numeric(12,3),
  qckcje numeric(12,2),
  bqrksl numeric(12,2),
  bqrkje numeric(12,3),
  bqrkpjj numeric(12,2),
  bqxssl numeric(12,2),
  bqxsje numeric(12,2),
  bqxspjj numeric(12,2),
  bqxscbje numeric(12,2),
  bqdbcksl numeric(12,2),
  bqdbckje numeric(12,2),
  bqdbckpjj numeric(12,2),
  bqdbckcbje numeric(12,2),
  bqdbrksl numeric(12,2),
  bqdbrkje numeric(12,2),
  bqdbrkpjj numeric(12,2),
  bqdbrkcbje numeric(12,2),
  bqtzzjsl numeric(12,2),
  bqtzzjje numeric(12,2),
  bqtzzjcbj numeric(12,2),
  bqtzjssl numeric(12,2),
  bqtzjsje numeric(12,2),
  bqtzjscbj numeric(12,2),
  qmkcsl numeric(12,2),
  qmkcpjj numeric(12,2),
  qmkcje numeric(12,2),
  js smallint default 0
);

-- One row per closed month.
create table ckyjls (
  ny varchar(6) not null,
  ksrq datetime,
  jsrq datetime,
  bz varchar(50),
  primary key (ny)
);

-- One row per costed month. hsff 3 = moving weighted average.
create table cbhsls (
  ny varchar(6) not null,
  ksrq datetime,
  jsrq datetime,
  hsff char(1),
  bz varchar(50),
  primary key (ny)
);

-- Costing work table: the inbound movements of the month.
create table ydjqcbb (
  dh varchar(12),
  rklx char(1),
  item varchar(20),
  djrq datetime,
  sl decimal(18,3),
  je decimal(18,3)
);

-- Costing history of the inbound movements, one copy per month.
create table ydjqlscbb (
  ny varchar(6),
  dh varchar(12),
  rklx char(1),
  item varchar(20),
  djrq datetime,
  sl decimal(18,3),
  je decimal(18,3)
);

-- Costing work table: the outbound movements of the month.
create table ydjqckb (
  dh varchar(12),
  cklx char(1),
  item varchar(20),
  djrq datetime,
  sl decimal(18,3),
  je decimal(18,3)
);

-- Costing history of the outbound movements, one copy per month.
create table ydjqlsckb (
  ny varchar(6),
  dh varchar(12),
  cklx char(1),
  item varchar(20),
  djrq datetime,
  sl decimal(18,3),
  je decimal(18,3)
);

-- The state each document of a costed month had before the costing marked
-- it costed (3): deleting the costing puts exactly that state back.
create table cbhsdjzt (
  ny varchar(6) not null,
  djlx varchar(10) not null,
  dh varchar(12) not null,
  checkflag char(1),
  primary key (ny, djlx, dh)
);

-- Closing runs per warehouse and closing date.
create table jzzqbzb (
  jzdh varchar(12),
  jzflag varchar(6),
  djrq datetime,
  ckdh varchar(6),
  checkflag char(1),
  bz varchar(500)
);

-- Lines of a closing run, per product, size and colour.
create table jzzqbcb (
  jzdh char(12),
  xh int,
  item varchar(20),
  qckcsl numeric(12,2),
  qckccbj numeric(12,3),
  qckcje numeric(12,2),
  bqrksl numeric(12,2),
  bqrkje numeric(12,3),
  bqrkpjj numeric(12,2),
  bqxssl numeric(12,2),
  bqxsje numeric(12,2),
  bqxspjj numeric(12,2),
  bqxscbje numeric(12,2),
  bqdbcksl numeric(12,2),
  bqdbckje numeric(12,2),
  bqdbckpjj numeric(12,2),
  bqdbckcbje numeric(12,2),
  bqdbrksl numeric(12,2),
  bqdbrkje numeric(12,2),
  bqdbrkpjj numeric(12,2),
  bqdbrkcbje numeric(12,2),
  bqtzzjsl numeric(12,2),
  bqtzzjje numeric(12,2),
  bqtzzjcbj numeric(12,2),
  bqtzjssl numeric(12,2),
  bqtzjsje numeric(12,2),
  bqtzjscbj numeric(12,2),
  qmkcsl numeric(12,2),
  qmkcpjj numeric(12,2),
  qmkcje numeric(12,2),
  ysdh varchar(6),
  cmdh varchar(6)
);

-- Cost list of the date-range costing and source of the cost price history.
create table cpcbb (
  item varchar(20),
  djrq datetime,
  sl numeric(38,2),
  cbj numeric(13,3),
  cbje numeric(38,2),
  bz varchar(8),
  id bigint
);

-- Kept in the schema, unused by the windows.
create table jzzqb (
  jzdh varchar(12),
  jzflag varchar(6),
  rq datetime,
  ckdh varchar(6),
  item varchar(20),
  qckcsl numeric(12,2),
  qckcje numeric(12,2),
  bqrksl numeric(12,2),
  bqrkje numeric(12,2),
  bqxssl numeric(12,2),
  bqxsje numeric(12,2),
  qmkcsl numeric(12,2),
  qmkcje numeric(12,2)
);

-- Closing settings, kept in the schema, unused by the windows.
-- "default" is a reserved word and stays quoted on every backend.
create table jzzqsd (
  dh varchar(6),
  mc varchar(20),
  "default" bit,
  bz varchar(200)
);

-- ---------------------------------------------------------------------------
-- Keys the application relies on beyond the primary keys.
-- ---------------------------------------------------------------------------

create unique index ux_cpykc_ny_ckdh_item_cmdh_ysdh on cpykc (ny, ckdh, item, cmdh, ysdh);
create unique index ux_ygkq_dh_khrq on ygkq (dh, khrq);

-- ---------------------------------------------------------------------------
-- Indexes for lookups that would otherwise scan large tables.
-- ---------------------------------------------------------------------------

-- Document headers by date (period selections, closing, costing, reports).
create index ix_rkdzb_djrq on rkdzb (djrq);
create index ix_xsdzb_djrq on xsdzb (djrq);
create index ix_dbdzb_djrq on dbdzb (djrq);
create index ix_pdzbzb_djrq on pdzbzb (djrq);
create index ix_pdtzzb_djrq on pdtzzb (djrq);
-- Sales and receipts of one customer or supplier in a date range (reports).
create index ix_xsdzb_khcsdh_djrq on xsdzb (khcsdh, djrq);
create index ix_rkdzb_khcsdh_djrq on rkdzb (khcsdh, djrq);
-- The adjustment generated from a stocktaking is found by its stocktaking.
create index ix_pdtzzb_pddh on pdtzzb (pddh);

-- Lines and stock by product (renaming a product, costing, stock checks).
create index ix_rkdcb_item on rkdcb (item);
create index ix_xsdcb_item on xsdcb (item);
create index ix_dbdcb_item on dbdcb (item);
create index ix_pdzbcb_item on pdzbcb (item);
create index ix_pdtzcb_item on pdtzcb (item);
create index ix_cpkc_item on cpkc (item);
-- Monthly stock by product within a month. Led by the month: a month-end
-- closing adds a million rows, and an index on the product alone spread them
-- over the whole history, so every month's closing took longer than the last.
create index ix_cpykc_ny_item on cpykc (ny, item);

-- Stock rows by barcode (barcode entry in the documents).
create index ix_cpkc_tm on cpkc (tm);
-- The barcode list: its distinct product, size, colour and barcode rows in
-- order, read from the index alone instead of sorting the whole stock table.
create index ix_cpkc_item_cmdh_ysdh_tm on cpkc (item, cmdh, ysdh, tm);

-- Products by category (category subtrees are selected by code prefix).
create index ix_cpda_cplb on cpda (cplb);

-- Closing runs: latest closing per warehouse, runs by date, lines by run.
-- One run per warehouse and date, and one per number, whatever number of
-- workstations close at once.
create unique index ux_jzzqbzb_ckdh_djrq on jzzqbzb (ckdh, djrq);
create index ix_jzzqbzb_djrq on jzzqbzb (djrq);
create unique index ux_jzzqbzb_jzdh on jzzqbzb (jzdh);
create index ix_jzzqbcb_jzdh on jzzqbcb (jzdh);
create index ix_jzzqbcb_item on jzzqbcb (item);

-- Costing history is replaced and deleted per month.
create index ix_ydjqlscbb_ny on ydjqlscbb (ny);
create index ix_ydjqlsckb_ny on ydjqlsckb (ny);

-- Cost list: cleared by date range, read per product in date order.
create index ix_cpcbb_djrq on cpcbb (djrq);
create index ix_cpcbb_item_djrq on cpcbb (item, djrq);

-- Captions are looked up per table and field.
create index ix_sjzdcb_tablename_fieldname on sjzdcb (tablename, fieldname);

-- Grid widths are read per user and window.
create index ix_userformgridset_userno_formname on UserFormGridSet (UserNo, FormName);
