console.log('page: external script after the missing one');
