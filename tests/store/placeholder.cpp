namespace lorvenda_store_placeholder { int unused = 0; }
