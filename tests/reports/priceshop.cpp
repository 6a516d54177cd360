#include "priceshop.h"
#include "framework/udmlookup.h"
#include "framework/uformregistry.h"
#include "tests/support/shareddatamodule.h"

#include <QString>
#include <utility>

namespace vestra::test {

// The shop. Every figure the price right guards has odd cents, so it is
// recognised wherever it shows; sales figures are kept apart from them.
//   costs:            A100 13.57, B100 24.68
//   receipt:          A100 10 × 13.57 = 135.70, B100 5 × 24.68 = 123.40 (259.10)
//   sale:             A100 3 × 58.80 = 176.40 (cost 40.71, profit 135.69),
//                     B100 2 × 91.30 = 182.60 (cost 49.36, profit 133.24);
//                     cost 90.07, profit 268.93, margins .7692 .7297 .7491
//   stock in 01:      A100 6 (81.42), B100 3 (74.04); in 02 A100 1 (13.57)
//   adjustment:       A100 +1 at 13.57
void addPriceShop()
{
    const char *const rows[] = {
        "insert into ck (dh,mc,flag) values ('01','总店',1)",
        "insert into ck (dh,mc,flag) values ('02','分店',1)",
        "insert into khcsda (khcsdh,khcsflag,mc,flag) values ('C01','1','甲客户',1)",
        "insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S01','2','丙厂商',1)",
        "insert into cplb (dh,mc,cs,flag) values ('001','男装',1,1)",
        "insert into cm (dh,mc,flag) values ('S','S码',1)",
        "insert into ys (dh,mc,flag) values ('R','红',1)",
        "insert into ygda (dh,mc,ywyflag,czyflag,flag) values ('U01','柜台小王',1,1,1)",
        "insert into cpda (item,pm,cplb,gysdh,cbj,lsj,zk,flag,checkflag) values ('A100','男衬衫','001','S01',13.57,73.50,80,1,'1')",
        "insert into cpda (item,pm,cplb,gysdh,cbj,lsj,zk,flag,checkflag) values ('B100','连衣裙','001','S01',24.68,101.40,90,1,'1')",
        // goods receipt
        "insert into rkdzb (rkdh,ckdh,khcsdh,djrq,czy,flag,checkflag) values ('202401030001','01','S01','2024-01-03','admin',1,'1')",
        "insert into rkdcb (rkdh,xh,item,cmdh,ysdh,sl,dj,je,flag) values ('202401030001',1,'A100','S','R',10,13.57,135.70,1)",
        "insert into rkdcb (rkdh,xh,item,cmdh,ysdh,sl,dj,je,flag) values ('202401030001',2,'B100','S','R',5,24.68,123.40,1)",
        // sale, costed
        "insert into xsdzb (xsdh,ckdh,khcsdh,djrq,fktj,ywy,czy,flag,checkflag) values ('202401050001','01','C01','2024-01-05','','U01','admin',1,'2')",
        "insert into xsdcb (xsdh,xh,item,cmdh,ysdh,sl,dj,zj,je,cbj,lsj,zk,flag) values ('202401050001',1,'A100','S','R',3,58.80,0,176.40,13.57,73.50,80,1)",
        "insert into xsdcb (xsdh,xh,item,cmdh,ysdh,sl,dj,zj,je,cbj,lsj,zk,flag) values ('202401050001',2,'B100','S','R',2,91.30,0,182.60,24.68,101.40,90,1)",
        // transfer at cost
        "insert into dbdzb (dbdh,ckdh1,ckdh2,djrq,czy,flag,checkflag) values ('202401080001','01','02','2024-01-08','admin',1,'2')",
        "insert into dbdcb (dbdh,xh,item,cmdh,ysdh,sl,dj,je,cbj,flag) values ('202401080001',1,'A100','S','R',1,13.57,13.57,13.57,1)",
        // stock adjustment
        "insert into pdtzzb (tzdh,ckdh,djrq,checkflag) values ('202401090001','01','2024-01-09','2')",
        "insert into pdtzcb (tzdh,xh,item,cmdh,ysdh,sl,kcsl,pdsl,cbj,je,flag) values ('202401090001',1,'A100','S','R',1,5,6,13.57,13.57,1)",
        // stock
        "insert into cpkc (ckdh,item,cmdh,ysdh,cksl) values ('01','A100','S','R',6)",
        "insert into cpkc (ckdh,item,cmdh,ysdh,cksl) values ('01','B100','S','R',3)",
        "insert into cpkc (ckdh,item,cmdh,ysdh,cksl) values ('02','A100','S','R',1)",
        // the costing's history
        "insert into cpcbb (item,djrq,sl,cbj,cbje,bz) values ('A100','2024-01-03',10,13.57,135.70,'入库')",
        "insert into cpcbb (item,djrq,sl,cbj,cbje,bz) values ('B100','2024-01-03',5,24.68,123.40,'入库')",
        // the month-end of January and a closing run of warehouse 01
        "insert into cpykc (ny,ckdh,item,ysdh,cmdh,qckcsl,qckccbj,qckcje,bqrksl,bqrkje,bqrkpjj,bqxssl,bqxsje,bqxspjj,"
        "bqxscbje,bqdbcksl,bqdbckje,bqdbckpjj,bqdbckcbje,qmkcsl,qmkcpjj,qmkcje) values "
        "('202401','01','A100','R','S',0,0,0,10,135.70,13.57,3,176.40,58.80,40.71,1,13.57,13.57,13.57,6,13.57,81.42)",
        "insert into jzzqbzb (jzdh,ckdh,djrq,checkflag) values ('202402010001','01','2024-02-01','2')",
        "insert into jzzqbcb (jzdh,xh,item,ysdh,cmdh,qckcsl,qckccbj,qckcje,bqrksl,bqrkje,bqrkpjj,bqxssl,bqxsje,bqxspjj,"
        "bqxscbje,bqdbcksl,bqdbckje,bqdbckpjj,bqdbckcbje,qmkcsl,qmkcpjj,qmkcje) values "
        "('202402010001',1,'B100','R','S',0,0,0,5,123.40,24.68,2,182.60,91.30,49.36,0,0,0,0,3,24.68,74.04)",
    };
    for (const char *row : rows)
        exec(QString::fromUtf8(row));
    for (db::DataSet *data : DMLookup->dataSets())
        TDMLookup::Reread(data);
}

// Every registered window gets a rights row for both users, as menu
// maintenance gives them: all rights to the administrator, all but the price
// right to the clerk U01.
void grantEveryWindow()
{
    for (const QString &className : RegisteredFormClasses()) {
        const QString form = className.mid(1);
        exec(QStringLiteral("delete from yhqxb where formno='%1' and groupno in ('admin','U01')").arg(form));
        for (const auto &[holder, price] : {std::pair{"admin", 1}, std::pair{"U01", 0}})
            exec(QStringLiteral("insert into yhqxb (groupno,formno,ponoff,psearch,pinsert,pedit,pdelete,pprint,papprove,"
                                "pcheck,pother1,pother2,pother3,flag) values ('%1','%2',1,1,1,1,1,1,1,1,%3,1,1,'2')")
                     .arg(QLatin1String(holder), form)
                     .arg(price));
    }
}

} // namespace vestra::test
